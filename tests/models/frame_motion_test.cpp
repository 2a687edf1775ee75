// The cursor-motion cost model on its own: from a terminal state to a place, the bytes it
// takes. Then whole frames whose cost is the motion's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/frame_internal.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "support/frame_rig.h"

namespace lexdrill {
namespace {

using namespace testing;
using frame::FrameView;
using frame::FrameWriter;
using frame::TerminalState;

// The cursor at row, column (columns + 1: waiting to wrap), the pen light grey on black.
TerminalState At(int row, int column) {
  TerminalState state;
  state.row = row;
  state.column = column;
  return state;
}

constexpr int kWaiting = kWideColumns + 1;  // after a glyph in the last column

// An 80x25 grid, blank but for the glyphs a case puts on its row 3, shown on a terminal of the
// given size with the given settings.
struct MotionRig {
  TextScreen screen;
  ShownScreen shown;

  MotionRig(platform::ScreenSize terminal, bool lineFeedReturns, std::string_view row3 = "") {
    ScreenSetup(screen, kStandardScreen, 1, 1);
    for (std::size_t i = 0; i < row3.size(); ++i) {
      if (row3[i] != ' ')
        CellAt(screen, 3, static_cast<int>(i) + 1).character = static_cast<std::uint8_t>(row3[i]);
    }
    shown.size = terminal;
    shown.lineFeedReturns = lineFeedReturns;
  }
  FrameView View() const { return {screen, shown, frame::ExtentOf(screen, shown), 1}; }
};

TEST(FrameMotion, TheShortestMoveFromAPlaceToAnother) {
  struct Case {
    const char* name;
    TerminalState from;
    int row;
    int column;
    bool lineFeedReturns;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"from nowhere known: CUP", At(0, 0), 5, 10, false, "\x1b[5;10H"},
      {"from nowhere known, home: CUP without numbers", At(0, 0), 1, 1, false, "\x1b[H"},
      {"already there", At(3, 4), 3, 4, false, ""},
      {"one column on: CUF", At(3, 4), 3, 5, false, "\x1b[C"},
      {"ten columns on: CUF", At(3, 4), 3, 14, false, "\x1b[10C"},
      {"one column back: BS", At(3, 10), 3, 9, false, "\b"},
      {"three columns back: BS each", At(3, 10), 3, 7, false, "\b\b\b"},
      {"far back: CHA", At(3, 60), 3, 3, false, "\x1b[3G"},
      {"back to column 1: CR", At(3, 60), 3, 1, false, "\r"},
      {"down from column 1 to column 1: LF", At(3, 1), 4, 1, false, "\n"},
      {"down to column 1: CR LF", At(3, 10), 4, 1, false, "\r\n"},
      {"down to column 1 where the tty returns: LF", At(3, 10), 4, 1, true, "\n"},
      {"two rows down to column 1: CR LF LF", At(3, 10), 5, 1, false, "\r\n\n"},
      {"two rows down to column 1 where the tty returns: LF LF", At(3, 10), 5, 1, true, "\n\n"},
      {"two rows down in the same column: CUD", At(3, 10), 5, 10, false, "\x1b[2B"},
      {"two rows up: CUU", At(5, 10), 3, 10, false, "\x1b[2A"},
      {"a row up and a column back: CUU and BS", At(5, 10), 4, 9, false, "\x1b[A\b"},
      {"far up and back: CUP", At(20, 70), 2, 5, false, "\x1b[2;5H"},
      {"waiting to wrap, on its row: CR first", At(3, kWaiting), 3, 5, false, "\r\x1b[4C"},
      {"waiting to wrap, to its last column: CR first", At(3, kWaiting), 3, 80, false,
       "\r\x1b[79C"},
      {"waiting to wrap, to the next row's start: CR LF", At(3, kWaiting), 4, 1, false, "\r\n"},
      {"waiting to wrap, up: CUP", At(3, kWaiting), 2, 80, false, "\x1b[2;80H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotionRig rig(kStandardScreen, c.lineFeedReturns);
    EXPECT_EQ(frame::MoveBytes(rig.View(), c.from, c.row, c.column), c.bytes);
  }
}

// A move forward along a row may be the cells on the way written again, where they show in
// the pen's colours. To the next row's start it is a move, from the last column too: no glyph
// goes there by itself, so that the terminal's autowrap may be on or off.
TEST(FrameMotion, CellsWrittenAgainWhereThatIsShorterThanTheMove) {
  struct Case {
    const char* name;
    TerminalState from;
    int row;
    int column;
    std::uint8_t attributeAt3;  // the attribute of row 3, column 3
    std::string bytes;
  };
  constexpr std::uint8_t kGrey = kPrintAttribute;
  constexpr std::uint8_t kYellowOnBlue = 0x1E;
  const std::vector<Case> cases = {
      {"three cells on", At(3, 2), 3, 5, kGrey, "bcd"},
      {"one cell on", At(3, 2), 3, 3, kGrey, "b"},
      {"over a cell in other colours: moved", At(3, 2), 3, 5, kYellowOnBlue, "\x1b[3C"},
      {"from the last column to the next row's start", At(3, 80), 4, 1, kGrey, "\r\n"},
      {"waiting to wrap, to the next row's start", At(3, kWaiting), 4, 1, kGrey, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig(kStandardScreen, false, "abcdef");
    CellAt(rig.screen, 3, 3).attribute = c.attributeAt3;
    std::string out;
    const FrameWriter w{rig.View(), {}, out, {}, {}, 0, {}, frame::kUnreachable};
    EXPECT_EQ(frame::BytesToReach(w, c.from, c.row, c.column), c.bytes);
  }
}

// A cursor waiting to wrap after the last column keeps waiting only across SGR: after any
// other sequence terminals differ, and its place counts as not known.
TEST(FrameMotion, OnlyAttributesKeepTheWaitToWrap) {
  struct Case {
    const char* name;
    std::string_view bytes;
    bool stillWaiting;
  };
  const std::vector<Case> cases = {
      {"SGR", "\x1b[0;37;40m", true},
      {"SGR reset", vt::kResetAttributes, true},
      {"ED", vt::kEraseScreen, false},
      {"DECTCEM", vt::kShowCursor, false},
      {"DECSCUSR", "\x1b[3 q", false},
      {"the Linux console's cursor size", "\x1b[?2c", false},
      {"SGR, then DECRC", "\x1b[0m\0338", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotionRig rig(kStandardScreen, false);
    std::string out = "x";
    FrameWriter w{rig.View(), {}, out, At(3, kWaiting), {}, 0, {}, frame::kUnreachable};
    out += c.bytes;
    frame::ForgetWaitAfterSequences(w, 1);
    EXPECT_EQ(frame::PlaceKnown(w.state), c.stillWaiting);
  }
}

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
