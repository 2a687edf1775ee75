// The take-over and the hand-back: the terminal blanked once and painted where the grid is,
// again after the record was forgotten, the key line's tab stops, and the terminal given back
// with its cursor, pen and scroll region as a shell expects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "support/frame_rig.h"
#include "support/vt_model.h"

namespace lexdrill {
namespace {

using namespace testing;

TEST(FrameHandover, TakeOverBlanksTheTerminalOnceAndPaintsTheGridArea) {
  for (const platform::ScreenSize size : {kStandardScreen, kLargerTerminal}) {
    SCOPED_TRACE(size.columns);
    TextScreen screen;
    ScreenSetup(screen, kStandardScreen, 1, 1);
    ShownScreen shown;
    std::string out;
    TakeOverTerminal(screen, shown, size, true, out);
    const std::string start = TakeOverStart(size);
    EXPECT_EQ(out.substr(0, start.size()), start);
    EXPECT_EQ(Occurrences(out, kEraseScreen), 1u);
    EXPECT_NE(out.find(kGreyOnBlack), std::string::npos);
    VtModel vt = MakeVtModel(size.rows, size.columns);
    FillWithEarlierOutput(vt);
    Feed(vt, out);
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_TRUE(vt.autowrap);
    // The terminal's own tab stops stay as the earlier output left them (every fifth column
    // from the sixth): the run sets its own only when it first shows the key line.
    for (int column = 1; column <= size.columns; ++column) {
      EXPECT_EQ(vt.tabStops[static_cast<std::size_t>(column)], column % 5 == 1 && column > 1)
          << "tab stop at column " << column;
    }
    const VtCell greyBlank{U' ', 7, 0, false, false};
    for (int row = 1; row <= size.rows; ++row) {
      for (int column = 1; column <= size.columns; ++column) {
        const bool inGrid = row <= kStandardRows && column <= kWideColumns;
        ASSERT_EQ(VtCellAt(vt, row, column), inGrid ? greyBlank : VtCell{}) << row << "," << column;
      }
    }
  }
}

TEST(FrameHandover, InvalidatedShownRedrawsEverything) {
  struct Case {
    const char* name;
    platform::ScreenSize after;
  };
  const std::vector<Case> cases = {{"continued", kStandardScreen},
                                   {"resized larger", kLargerTerminal},
                                   {"resized smaller", kSmallerTerminal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig = AskedRig("What is 'cat'? ");
    ToggleKeyLine(rig.screen);
    MoveCursorTo(rig.screen, 22, 1);
    PutRun(rig.screen, "low down");
    rig.Frame();
    InvalidateShown(rig.shown, c.after);
    rig.vt = MakeVtModel(c.after.rows, c.after.columns);
    FillWithEarlierOutput(rig.vt);
    const std::string frame = rig.Frame();
    const std::string start = TakeOverStart(c.after);
    EXPECT_EQ(frame.substr(0, start.size()), start);
    EXPECT_EQ(Occurrences(frame, kEraseScreen), 1u);
    ExpectShowsGrid(rig);
  }
}

// The key line's numbers stand eight columns apart, crossed by tabs. The run sets the tab stops
// they count on (every eighth column, no other) the first time it shows the key line, and
// leaves the terminal's own alone until then; every later time costs the numbers, the tabs and
// the moves alone.
TEST(FrameHandover, KeyLineTabStops) {
  for (const Tty tty : {Tty{}, kReturnsKnown, Tty{false, false, true}}) {
    SCOPED_TRACE(tty.tabsExpanded ? "tabs expanded" : tty.known ? "LF returns" : "plain");
    EditRig edit(tty);
    edit.Keys(LineKeys(5));
    EXPECT_EQ(edit.rig.vt.tabStops[9], false) << "the earlier output's stops are still there";
    EXPECT_EQ(edit.rig.vt.tabStops[11], true);
    edit.Keys({Typed(0x14)});
    ExpectShowsGrid(edit.rig);
    for (int column = 2; column <= kWideColumns; ++column) {
      EXPECT_EQ(edit.rig.vt.tabStops[static_cast<std::size_t>(column)], column % 8 == 1)
          << "tab stop at column " << column;
    }
    EXPECT_LE(edit.Keys({Typed(0x14)}).size(), 12u);  // off
    ExpectShowsGrid(edit.rig);
    const std::string on = edit.Keys({Typed(0x14)});
    EXPECT_LE(on.size(), 32u) << ::testing::PrintToString(on);
    EXPECT_NE(on.find('\t'), std::string::npos);
    ExpectShowsGrid(edit.rig);
  }
}

// The last answer, the cleared screen with the score, and the end. The hand-back draws the
// last frame and gives the terminal back in one: the cursor, shown while the editor waited,
// is neither hidden nor shown again.
TEST(FrameHandover, TheScoreAndTheEndShowTheCursorOnce) {
  // The last question asked and answered, then the score.
  const auto answerAndScore = [](EditRig& edit) {
    PutChar(edit.rig.screen, 0x0D);
    PutRun(edit.rig.screen, "EL CORAZON? ");
    BeginLine(edit.session, edit.rig.screen, true, true);
    edit.Keys(LineKeys(5));
    EXPECT_EQ(HandleKey(edit.session, Typed(0x0D)), KeyOutcome::Finished);
    TextScreen& screen = edit.rig.screen;
    PutChar(screen, 0x0D);  // the answer's new row
    ClearTextWindow(screen);
    PutChar(screen, 0x0D);
    PutRun(screen, "YOUR SCORE IS ");
    PutRun(screen, " 100 ");
    PutRun(screen, "%");
    PutChar(screen, 0x0D);
  };
  const auto handBack = [](EditRig& edit) {
    ScreenRestore(edit.rig.screen);
    std::string bytes = edit.rig.Frame();
    HandBackTerminal(edit.rig.screen, edit.rig.shown, bytes);
    Feed(edit.rig.vt, bytes.substr(edit.rig.frames.back().size()));
    VtModel& vt = edit.rig.vt;
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_EQ(VtRowText(vt, 2).substr(0, 21), "YOUR SCORE IS  100 % ");
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.cursorStyle, 0);
    EXPECT_EQ(vt.pen, VtCell{});
    EXPECT_EQ(vt.cursorRow, 3);
    EXPECT_EQ(vt.cursorColumn, 1);
    return bytes;
  };
  for (const Tty tty : {Tty{}, kReturnsKnown}) {
    SCOPED_TRACE(tty.known ? "LF returns (known)" : "LF as it is");
    {
      EditRig edit(tty, "");
      answerAndScore(edit);
      const std::string bytes = handBack(edit);
      EXPECT_LE(bytes.size(), tty.known ? 31u : 32u) << ::testing::PrintToString(bytes);
      EXPECT_EQ(Occurrences(bytes, "\x1b[?25"), 0u);
    }
    // A frame drawn first with the cursor hidden, as when the end draws what is owed before
    // the hand-back: the cursor is hidden once and shown once.
    EditRig edit(tty, "");
    answerAndScore(edit);
    HideCursor(edit.rig.screen);
    const std::string owed = edit.rig.Frame();
    const std::string bytes = owed + handBack(edit);
    EXPECT_EQ(Occurrences(bytes, "\x1b[?25l"), 1u);
    EXPECT_EQ(Occurrences(bytes, "\x1b[?25h"), 1u);
  }
}

TEST(FrameHandover, HandBackLeavesTheCursorVisibleWhereOutputEnded) {
  struct Case {
    int row;
    int column;
    int terminalRow;
    int terminalColumn;
  };
  const std::vector<Case> cases = {
      {10, 5, 10, 5},   // where the output ended
      {10, 81, 11, 1},  // PendingWrap: the next row starts
      {25, 81, 25, 1},  // no row below the grid: stays on its last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 100 + c.column);
    Rig rig = AskedRig("Bye");
    HideCursor(rig.screen);
    MoveCursorTo(rig.screen, c.row, c.column);
    rig.Frame();
    std::string out;
    HandBackTerminal(rig.screen, rig.shown, out);
    Feed(rig.vt, out);
    EXPECT_EQ(out.substr(0, 4), "\x1b[0m");
    EXPECT_EQ(out.substr(out.size() - 11), "\x1b[0 q\x1b[?25h");
    EXPECT_TRUE(rig.vt.unknown.empty());
    EXPECT_TRUE(rig.vt.cursorVisible);
    EXPECT_EQ(rig.vt.cursorStyle, 0);
    EXPECT_EQ(rig.vt.pen, VtCell{});
    EXPECT_EQ(rig.vt.cursorRow, c.terminalRow);
    EXPECT_EQ(rig.vt.cursorColumn, c.terminalColumn);

    // The form kept ready for a signal handler gives the same terminal from anywhere: a frame
    // cut short inside a scroll region, with other colours and the cursor elsewhere.
    Rig cut = AskedRig("Bye");
    HideCursor(cut.screen);
    MoveCursorTo(cut.screen, c.row, c.column);
    cut.Frame();
    std::string fromSignal;
    AppendHandBack(cut.screen, cut.shown, HandBackForm::FromSignal, fromSignal);
    Feed(cut.vt, "\x1b[3;20r\x1b[1;33;44m\x1b[7;7H\x1b[1 q");
    Feed(cut.vt, fromSignal);
    EXPECT_TRUE(cut.vt.unknown.empty());
    EXPECT_TRUE(cut.vt.cursorVisible);
    EXPECT_EQ(cut.vt.cursorStyle, 0);
    EXPECT_EQ(cut.vt.pen, VtCell{});
    EXPECT_EQ(cut.vt.scrollTop, 1);
    EXPECT_EQ(cut.vt.scrollBottom, kStandardRows);
    EXPECT_EQ(cut.vt.cursorRow, c.terminalRow);
    EXPECT_EQ(cut.vt.cursorColumn, c.terminalColumn);
  }
}

}  // namespace
}  // namespace lexdrill
