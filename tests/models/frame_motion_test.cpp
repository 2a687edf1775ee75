// The cursor-motion cost model on its own: from a terminal state to a place, the bytes it
// takes; and what bytes do to the tty's count of the column. Then whole frames whose cost is
// the motion's.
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

// The cursor at row, column (columns + 1: waiting to wrap), the pen light grey on black, the
// tty's count of the column as given (-1: not known).
TerminalState At(int row, int column, int ttyColumn = -1) {
  TerminalState state;
  state.row = row;
  state.column = column;
  state.ttyColumn = ttyColumn;
  return state;
}

constexpr int kWaiting = kWideColumns + 1;  // after a glyph in the last column

// An 80x25 grid, blank but for the glyphs a case puts on its row 3, shown on a terminal of the
// given size with the given settings.
struct MotionRig {
  TextScreen screen;
  ShownScreen shown;

  MotionRig(platform::ScreenSize terminal, bool tabStopsSet, bool lineFeedReturns,
            std::string_view row3 = "") {
    ScreenSetup(screen, kStandardScreen, 1, 1);
    for (std::size_t i = 0; i < row3.size(); ++i) {
      if (row3[i] != ' ')
        CellAt(screen, 3, static_cast<int>(i) + 1).character = static_cast<std::uint8_t>(row3[i]);
    }
    shown.size = terminal;
    shown.tabStopsSet = tabStopsSet;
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
    bool tabStopsSet;
    bool lineFeedReturns;
    std::string_view row3;  // glyphs on row 3 from column 1
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"from nowhere known: CUP", At(0, 0), 5, 10, false, false, "", "\x1b[5;10H"},
      {"from nowhere known, home: CUP without numbers", At(0, 0), 1, 1, false, false, "", "\x1b[H"},
      {"already there", At(3, 4), 3, 4, false, false, "", ""},
      {"one column on: CUF", At(3, 4), 3, 5, false, false, "", "\x1b[C"},
      {"ten columns on: CUF", At(3, 4), 3, 14, false, false, "", "\x1b[10C"},
      {"onto a tab stop, the tty's count known: HT", At(3, 4, 3), 3, 17, true, false, "", "\t\t"},
      {"onto a tab stop, the tty's count not known: CUF", At(3, 4), 3, 17, true, false, "",
       "\x1b[13C"},
      {"onto a tab stop, the tty's count off: CUF", At(3, 4, 5), 3, 17, true, false, "",
       "\x1b[13C"},
      {"onto a tab stop the run did not set: CUF", At(3, 4, 3), 3, 17, false, false, "",
       "\x1b[13C"},
      {"onto a column between tab stops: CUF", At(3, 4, 3), 3, 16, true, false, "", "\x1b[12C"},
      {"onto a tab stop over a glyph: CUF", At(3, 4, 3), 3, 17, true, false, "         x",
       "\x1b[13C"},
      {"one column back: BS", At(3, 10), 3, 9, false, false, "", "\b"},
      {"three columns back: BS each", At(3, 10), 3, 7, false, false, "", "\b\b\b"},
      {"far back: CHA", At(3, 60), 3, 3, false, false, "", "\x1b[3G"},
      {"back to column 1: CR", At(3, 60), 3, 1, false, false, "", "\r"},
      {"back onto a tab stop: CR and HT", At(3, 60), 3, 17, true, false, "", "\r\t\t"},
      {"down from column 1 to column 1: LF", At(3, 1), 4, 1, false, false, "", "\n"},
      {"down to column 1: CR LF", At(3, 10), 4, 1, false, false, "", "\r\n"},
      {"down to column 1 where the tty returns: LF", At(3, 10), 4, 1, false, true, "", "\n"},
      {"two rows down to column 1: CR LF LF", At(3, 10), 5, 1, false, false, "", "\r\n\n"},
      {"two rows down to column 1 where the tty returns: LF LF", At(3, 10), 5, 1, false, true, "",
       "\n\n"},
      {"two rows down in the same column: CUD", At(3, 10), 5, 10, false, false, "", "\x1b[2B"},
      {"two rows up: CUU", At(5, 10), 3, 10, false, false, "", "\x1b[2A"},
      {"a row up and a column back: CUU and BS", At(5, 10), 4, 9, false, false, "", "\x1b[A\b"},
      {"far up and back: CUP", At(20, 70), 2, 5, false, false, "", "\x1b[2;5H"},
      {"waiting to wrap, on its row: CR first", At(3, kWaiting), 3, 5, false, false, "",
       "\r\x1b[4C"},
      {"waiting to wrap, to its last column: CR first", At(3, kWaiting), 3, 80, false, false, "",
       "\r\x1b[79C"},
      {"waiting to wrap, to the next row's start: CR LF", At(3, kWaiting), 4, 1, false, false, "",
       "\r\n"},
      {"waiting to wrap, up: CUP", At(3, kWaiting), 2, 80, false, false, "", "\x1b[2;80H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotionRig rig(kStandardScreen, c.tabStopsSet, c.lineFeedReturns, c.row3);
    EXPECT_EQ(frame::MoveBytes(rig.View(), c.from, c.row, c.column), c.bytes);
  }
}

// A move forward along a row may be the cells on the way written again, where they show in
// the pen's colours; from a row's last column, a glyph to go at the next row's start may
// wrap there by itself.
TEST(FrameMotion, CellsWrittenAgainWhereThatIsShorterThanTheMove) {
  struct Case {
    const char* name;
    TerminalState from;
    int row;
    int column;
    bool forGlyph;
    std::uint8_t attributeAt3;  // the attribute of row 3, column 3
    platform::ScreenSize terminal;
    std::string bytes;
    bool wraps;
  };
  constexpr std::uint8_t kGrey = kPrintAttribute;
  constexpr std::uint8_t kYellowOnBlue = 0x1E;
  const std::vector<Case> cases = {
      {"three cells on", At(3, 2), 3, 5, false, kGrey, kStandardScreen, "bcd", false},
      {"one cell on", At(3, 2), 3, 3, false, kGrey, kStandardScreen, "b", false},
      {"over a cell in other colours: moved", At(3, 2), 3, 5, false, kYellowOnBlue, kStandardScreen,
       "\x1b[3C", false},
      {"from the last column, for a glyph at the next row's start", At(3, 80), 4, 1, true, kGrey,
       kStandardScreen, " ", true},
      {"from the last column, not for a glyph", At(3, 80), 4, 1, false, kGrey, kStandardScreen,
       "\r\n", false},
      {"waiting to wrap, for a glyph at the next row's start", At(3, kWaiting), 4, 1, true, kGrey,
       kStandardScreen, "", true},
      {"waiting to wrap, not for a glyph", At(3, kWaiting), 4, 1, false, kGrey, kStandardScreen,
       "\r\n", false},
      // Beside a grid narrower than the terminal a glyph does not wrap at the grid's edge.
      {"from the grid's last column on a wider terminal", At(3, 80), 4, 1, true, kGrey,
       kLargerTerminal, "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionRig rig(c.terminal, false, false, "abcdef");
    CellAt(rig.screen, 3, 3).attribute = c.attributeAt3;
    std::string out;
    const FrameWriter w{rig.View(), {}, out, {}, {}, 0, {}, frame::kUnreachable};
    bool wraps = !c.wraps;
    EXPECT_EQ(frame::BringBytes(w, c.from, c.row, c.column, c.forGlyph, &wraps), c.bytes);
    EXPECT_EQ(wraps, c.wraps);
  }
}

// The tty's own count of the column, by which a tty that expands tabs expands them: the
// printable bytes count one each, an escape sequence's after the ESC too.
TEST(FrameMotion, TheTtysColumnFollowsTheBytesWritten) {
  struct Case {
    const char* name;
    int before;  // -1: not known
    std::string_view bytes;
    bool lineFeedReturns;
    int after;
  };
  const std::vector<Case> cases = {
      {"glyphs", 0, "abc", false, 3},
      {"a sequence's bytes after the ESC", 0, "\x1b[5C", false, 3},
      {"HT to the next multiple of eight", 2, "\t", false, 8},
      {"HT from a multiple of eight", 8, "\t", false, 16},
      {"BS", 2, "\b", false, 1},
      {"BS at the start", 0, "\b", false, 0},
      {"CR", 30, "\r", false, 0},
      {"LF as it is", 30, "\n", false, 30},
      {"LF where the tty returns", 30, "\n", true, 0},
      {"UTF-8: counted as the tty's IUTF8 says, not known", 5, "\xc3\xb1", false, -1},
      {"not known stays so", -1, "abc", false, -1},
      {"known again after CR", -1, "abc\rde", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MotionRig rig(kStandardScreen, false, c.lineFeedReturns);
    std::string out;
    FrameWriter w{rig.View(), {}, out, At(3, 1, c.before), {}, 0, {}, frame::kUnreachable};
    frame::Emit(w, c.bytes);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(w.state.ttyColumn, c.after);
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
    const MotionRig rig(kStandardScreen, false, false);
    std::string out = "x";
    FrameWriter w{rig.View(), {}, out, At(3, kWaiting), {}, 0, {}, frame::kUnreachable};
    out += c.bytes;
    frame::ForgetWaitAfterSequences(w, 1);
    EXPECT_EQ(frame::Known(w.state), c.stillWaiting);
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
