// The take-over and the hand-back: the terminal blanked once and painted where the grid is,
// again after the record was forgotten, the key line's tab stops, and the terminal given back
// with its cursor, pen and scroll region as a shell expects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

// The last answer, the cleared screen with the score, and the end. The hand-back writes the
// last screen's words from the grid, with nothing owed drawn first; the cursor, shown while the
// editor waited, is neither hidden nor shown again.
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
    std::string bytes;
    HandBackTerminal(edit.rig.screen, edit.rig.shown, bytes);
    Feed(edit.rig.vt, bytes);
    VtModel& vt = edit.rig.vt;
    EXPECT_TRUE(vt.unknown.empty());
    // The terminal has no alternate screen: the words stand on the erased screen.
    EXPECT_EQ(VtRowText(vt, 1).substr(0, 21), "YOUR SCORE IS  100 % ");
    EXPECT_EQ(VtRowText(vt, 2), std::string(kWideColumns, ' '));
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.cursorStyle, 0);
    EXPECT_EQ(vt.pen, VtCell{});
    EXPECT_EQ(vt.cursorRow, 2);
    EXPECT_EQ(vt.cursorColumn, 1);
    return bytes;
  };
  for (const Tty tty : {Tty{}, kReturnsKnown}) {
    SCOPED_TRACE(tty.known ? "LF returns (known)" : "LF as it is");
    {
      EditRig edit(tty, "");
      answerAndScore(edit);
      const std::string bytes = handBack(edit);
      // ESC[0m ESC[H ESC[2J, the words and their line end, ESC[0 q.
      EXPECT_LE(bytes.size(), tty.known ? 37u : 38u) << ::testing::PrintToString(bytes);
      EXPECT_EQ(Occurrences(bytes, "\x1b[?25"), 0u);
    }
    // A frame drawn first with the cursor hidden, as a fatal error's report goes out before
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

// What a shell showed before the drill: its lines, and the cursor on the row after them.
const std::vector<std::string> kShellLines = {"$ echo shell text", "shell text", "$ lexdrill"};

// The drill's last screen after a Break, with the closing prompt answered: a title, an empty
// row, the question with the typed text and "*Break*", the prompt; the cursor below it.
void DrawLastScreen(TextScreen& screen) {
  ClearTextWindow(screen);
  PutRun(screen, "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\rDIEZ Y OCHO? eigh*Break*\r");
  PutRun(screen, "Press any key to return to system\r");
}

// A terminal of each kind, the drill drawn on it and ended: by its own end, or by a signal's
// hand-back kept ready after a frame that was cut short. Every cell is in the terminal's own
// colours again; where the terminal keeps an alternate screen the shell's lines come back,
// and the last screen's words follow them, else the words stand alone; the shell's prompt goes
// on the row after the words, with the user's cursor style.
TEST(FrameHandover, TheTerminalComesBackInItsOwnColoursWithTheLastWords) {
  struct Case {
    const char* name;
    bool alternateScreen;  // the terminal's description has one
    VtAlternateScreen model;
    bool eraseInPen;
    bool colours;
  };
  const std::vector<Case> cases = {
      {"xterm", true, VtAlternateScreen::Kept, true, true},
      {"tmux", true, VtAlternateScreen::Kept, false, true},
      {"GNU screen, altscreen off", true, VtAlternateScreen::Ignored, false, true},
      {"the Linux console", false, VtAlternateScreen::Absent, true, true},
      {"NO_COLOR", true, VtAlternateScreen::Kept, true, false},
  };
  const std::vector<std::string> words = {"I SPELL IN SPANISH YOU SPELL IN ENGLISH", "",
                                          "DIEZ Y OCHO? eigh*Break*",
                                          "Press any key to return to system"};
  for (const Case& c : cases) {
    for (const HandBackForm form : {HandBackForm::Normal, HandBackForm::FromSignal}) {
      SCOPED_TRACE(std::string(c.name) +
                   (form == HandBackForm::Normal ? ", its own end" : ", a signal"));
      VtModel vt = MakeVtModel(kStandardRows, kWideColumns);
      vt.alternateScreen = c.model;
      vt.backColourErase = c.eraseInPen;
      for (const std::string& line : kShellLines)
        Feed(vt, line + "\r\n");
      TextScreen screen;
      ScreenSetup(screen, kStandardScreen, 1, 1);
      ShownScreen shown;
      shown.terminal.eraseInPen = c.eraseInPen || !c.colours;
      shown.terminal.colours = c.colours;
      if (c.alternateScreen) {
        shown.terminal.enterAlternateScreen = "\x1b[?1049h\x1b[22;0;0t";
        shown.terminal.leaveAlternateScreen = "\x1b[?1049l\x1b[23;0;0t";
      }
      shown.userCursorStyle = 2;
      std::string out;
      TakeOverTerminal(screen, shown, kStandardScreen, true, out);
      Feed(vt, out);
      DrawLastScreen(screen);
      ShowCursor(screen, CursorShape::Overwrite);
      out.clear();
      RenderFrame(screen, shown, out);
      Feed(vt, out);
      if (c.colours) {
        EXPECT_EQ(VtCellAt(vt, 2, 1), (VtCell{U' ', 7, 0, false, false})) << "grey on black";
      }
      out.clear();
      if (form == HandBackForm::Normal) {
        ScreenRestore(screen);
        HandBackTerminal(screen, shown, out);
      } else {
        AppendHandBack(screen, shown, HandBackForm::FromSignal, out);
        Feed(vt, "\x1b[3;20r\x1b[1;33;44m\x1b[7;7H\x1b[1 q");  // a frame cut short
      }
      Feed(vt, out);
      EXPECT_TRUE(vt.unknown.empty()) << ::testing::PrintToString(vt.unknown);
      std::vector<std::string> expected;
      if (c.model == VtAlternateScreen::Kept) expected = kShellLines;
      expected.insert(expected.end(), words.begin(), words.end());
      for (int row = 1; row <= vt.rows; ++row) {
        std::string text = VtRowText(vt, row);
        text.erase(text.find_last_not_of(' ') + 1);
        const std::size_t at = static_cast<std::size_t>(row - 1);
        EXPECT_EQ(text, at < expected.size() ? expected[at] : "") << "row " << row;
        for (int column = 1; column <= vt.columns; ++column) {
          const VtCell& cell = VtCellAt(vt, row, column);
          ASSERT_EQ(cell.foreground, kVtDefaultColour) << row << "," << column;
          ASSERT_EQ(cell.background, kVtDefaultColour) << row << "," << column;
        }
      }
      EXPECT_EQ(vt.cursorRow, static_cast<int>(expected.size()) + 1);
      EXPECT_EQ(vt.cursorColumn, 1);
      EXPECT_FALSE(vt.onAlternateScreen);
      EXPECT_EQ(vt.titlesSaved, 0);
      EXPECT_EQ(vt.pen, VtCell{});
      EXPECT_TRUE(vt.cursorVisible);
      EXPECT_EQ(vt.cursorStyle, 2);
      EXPECT_EQ(vt.scrollTop, 1);
      EXPECT_EQ(vt.scrollBottom, kStandardRows);
    }
  }
}

// The end puts back only what the run changed: a cursor style only where the run showed its
// cursor (the terminal's default when it did not say the user's), the tab stops only where the
// key line set its own, and then as the terminal said they were; where it did not say, they
// stay as the key line set them. The terminal had a stop every fifth column from the sixth.
TEST(FrameHandover, OnlyWhatTheRunChangedIsPutBack) {
  const auto every = [](int first, int step) {
    vt::TabStops stops;
    for (int column = first; column <= kWideColumns; column += step)
      stops.set(static_cast<std::size_t>(column));
    return stops;
  };
  struct Case {
    const char* name;
    bool cursorShown;
    bool keyLineShown;
    std::optional<vt::TabStops> usersStops;  // as the terminal said
    int styleAfter;
    vt::TabStops stopsAfter;
  };
  const vt::TabStops earlier = every(6, 5);
  const Case cases[] = {
      {"nothing changed", false, false, earlier, 4, earlier},
      {"the cursor shown", true, false, earlier, 0, earlier},
      {"the key line shown", false, true, earlier, 4, earlier},
      {"the key line shown, the stops not said", false, true, std::nullopt, 4, every(9, 8)},
      {"the key line shown, the stops the same as its own", false, true, every(9, 8), 4,
       every(9, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kStandardScreen);
    rig.vt.cursorStyle = 4;  // the user's, which the terminal did not say
    rig.shown.userTabStops = c.usersStops;
    PutRun(rig.screen, "DIEZ Y OCHO? ");
    if (c.keyLineShown) ToggleKeyLine(rig.screen);
    if (c.cursorShown) ShowCursor(rig.screen, CursorShape::Overwrite);
    rig.Frame();
    std::string out;
    ScreenRestore(rig.screen);
    HandBackTerminal(rig.screen, rig.shown, out);
    Feed(rig.vt, out);
    EXPECT_TRUE(rig.vt.unknown.empty()) << ::testing::PrintToString(rig.vt.unknown);
    EXPECT_EQ(rig.vt.cursorStyle, c.styleAfter);
    vt::TabStops after;
    for (int column = 1; column <= kWideColumns; ++column) {
      if (rig.vt.tabStops[static_cast<std::size_t>(column)])
        after.set(static_cast<std::size_t>(column));
    }
    EXPECT_EQ(after, c.stopsAfter);
    const bool stopsPutBack = c.keyLineShown && c.usersStops && *c.usersStops != every(9, 8);
    EXPECT_EQ(out.find("\x1b[3g") != std::string::npos, stopsPutBack)
        << ::testing::PrintToString(out);
  }
}

// A stop hands the terminal back as the end does; the continue enters the run's own screen
// again and draws it whole; the end then gives back the shell's screen with what the stop left
// on it.
TEST(FrameHandover, AStopAndAContinueGiveTheScreenBackAndTakeItAgain) {
  VtModel vt = MakeVtModel(kStandardRows, kWideColumns);
  for (const std::string& line : kShellLines)
    Feed(vt, line + "\r\n");
  Rig rig(kStandardScreen);
  rig.vt = vt;
  rig.shown = ShownScreen{};
  rig.shown.terminal.enterAlternateScreen = "\x1b[?1049h";
  rig.shown.terminal.leaveAlternateScreen = "\x1b[?1049l";
  std::string out;
  TakeOverTerminal(rig.screen, rig.shown, kStandardScreen, true, out);
  Feed(rig.vt, out);
  ClearTextWindow(rig.screen);
  PutRun(rig.screen, "DIEZ Y OCHO? ");
  ShowCursor(rig.screen, CursorShape::Overwrite);
  rig.Frame();
  out.clear();
  AppendHandBack(rig.screen, rig.shown, HandBackForm::FromSignal, out);
  Feed(rig.vt, out);
  EXPECT_EQ(VtRowText(rig.vt, 4).substr(0, 12), "DIEZ Y OCHO?");
  Feed(rig.vt, "[1]+  Stopped\r\n$ fg\r\n");
  // Continued: the record forgotten, the run's own screen to be entered again.
  InvalidateShown(rig.shown, kStandardScreen);
  rig.shown.ownScreen = false;
  PutRun(rig.screen, "eigh");
  rig.Frame();
  EXPECT_TRUE(rig.vt.onAlternateScreen);
  ExpectShowsGrid(rig);
  out.clear();
  ScreenRestore(rig.screen);
  HandBackTerminal(rig.screen, rig.shown, out);
  Feed(rig.vt, out);
  const std::vector<std::string> expected = {"$ echo shell text", "shell text",    "$ lexdrill",
                                             "DIEZ Y OCHO?",      "[1]+  Stopped", "$ fg",
                                             "DIEZ Y OCHO? eigh"};
  for (std::size_t row = 0; row < expected.size(); ++row) {
    std::string text = VtRowText(rig.vt, static_cast<int>(row) + 1);
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, expected[row]);
  }
  EXPECT_FALSE(rig.vt.onAlternateScreen);
  EXPECT_TRUE(rig.vt.unknown.empty());
}

}  // namespace
}  // namespace lexdrill
