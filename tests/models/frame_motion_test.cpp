// Whole frames whose cost is the cursor motion's: the new row, the tty's count of the column
// across tabs, and glyphs written again where that is the shortest way on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "support/frame_rig.h"

namespace lexdrill {
namespace {

using namespace testing;

// A typed line ended and the next question on the next row: the new row costs CR LF, or LF
// alone where the tty is known to add the CR, which would otherwise go out twice.
TEST(FrameMotion, ANewRowIsLineFeedAloneWhereTheTtyReturns) {
  for (const Tty tty : {Tty{}, kReturns, kReturnsKnown}) {
    SCOPED_TRACE(std::string(tty.lineFeedReturns ? "LF returns" : "LF as it is") +
                 (tty.known ? " (known)" : ""));
    EditRig edit(tty);
    edit.Keys(LineKeys(5));
    EXPECT_EQ(HandleKey(edit.session, Typed(0x0D)), KeyOutcome::Finished);
    PutChar(edit.rig.screen, 0x0D);
    PutRun(edit.rig.screen, "Next? ");
    ShowCursor(edit.rig.screen, CursorShape::Overwrite);
    EXPECT_EQ(edit.rig.Frame(), tty.known ? "\nNext? " : "\r\nNext? ");
    ExpectShowsGrid(edit.rig);
  }
}

// A tty that expands tabs counts DECSC's "7" as a column: the cursor is not saved where a tab
// after it counts on a CR before it.
TEST(FrameMotion, ATabAfterTheCursorsPlaceKeepsItsCountWhereTheTtyExpandsTabs) {
  Rig rig(kStandardScreen, true, {false, false, true});
  ToggleKeyLine(rig.screen);
  MoveCursorTo(rig.screen, kStandardRows, 10);  // on the key line, after the "2"
  ShowCursor(rig.screen, CursorShape::Overwrite);
  const std::string frame = rig.Frame();
  EXPECT_NE(frame.find('\t'), std::string::npos);
  ExpectShowsGrid(rig);
}

TEST(FrameMotion, EveryKeyTypedAtTheEndOfALineCostsOneByte) {
  Rig rig = AskedRig("Word? ");
  for (const char key : std::string_view("A B C D")) {
    SCOPED_TRACE(std::string(1, key));
    PutChar(rig.screen, static_cast<std::uint8_t>(key));
    ShowCursor(rig.screen, CursorShape::Overwrite);
    // A blank is already on the terminal; writing it again is the shortest way past it.
    EXPECT_EQ(rig.Frame(), std::string(1, key));
    ExpectShowsGrid(rig);
  }
}

TEST(FrameMotion, FortyCharactersTypedOneFrameEachCostFortyBytes) {
  Rig rig = AskedRig("Word? ");
  std::size_t total = 0;
  for (int i = 0; i < 40; ++i) {
    PutChar(rig.screen, static_cast<std::uint8_t>('a' + i % 26));
    ShowCursor(rig.screen, CursorShape::Overwrite);
    total += rig.Frame().size();
  }
  EXPECT_EQ(total, 40u);
  ExpectShowsGrid(rig);
}

}  // namespace
}  // namespace lexdrill
