// The take-over and the hand-back: the terminal blanked once and painted where the grid is,
// again after the record was forgotten, its tab stops and its autowrap left alone, and the
// terminal given back with its cursor, pen and scroll region as a shell expects them.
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
    EXPECT_FALSE(vt.autowrap) << "the earlier output's autowrap off was changed";
    // The terminal's own tab stops stay as the earlier output left them (every fifth column
    // from the sixth): the run never sets its own.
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
    rig.vt.clearsIntoHistory = true;
    FillWithEarlierOutput(rig.vt);
    const std::string frame = rig.Frame();
    const std::string start = TakeOverStart(c.after, false);
    EXPECT_EQ(frame.substr(0, start.size()), start);
    EXPECT_EQ(Occurrences(frame, vt::kEraseScreenInPlace), 1u);
    EXPECT_EQ(Occurrences(frame, kEraseScreen), 0u);
    EXPECT_TRUE(rig.vt.history.empty()) << "what the run showed went into the scroll-back";
    ExpectShowsGrid(rig);
  }
}

// The key line's numbers stand eight columns apart and are drawn with moves: the terminal's
// own tab stops (the earlier output's, every fifth column) are never touched, and showing the
// key line again costs what it did the first time.
TEST(FrameHandover, TheKeyLineLeavesTheTerminalsTabStopsAlone) {
  for (const Tty tty : {Tty{}, kReturnsKnown, Tty{false, false, true}}) {
    SCOPED_TRACE(tty.tabsExpanded ? "tabs expanded" : tty.known ? "LF returns" : "plain");
    EditRig edit(tty);
    edit.Keys(LineKeys(5));
    const std::vector<bool> stops = edit.rig.vt.tabStops;
    const std::string first = edit.Keys({Typed(0x14)});
    ExpectShowsGrid(edit.rig);
    EXPECT_EQ(first.find('\t'), std::string::npos);
    EXPECT_LE(edit.Keys({Typed(0x14)}).size(), 12u);  // off
    EXPECT_EQ(edit.Keys({Typed(0x14)}), first);
    ExpectShowsGrid(edit.rig);
    EXPECT_EQ(edit.rig.vt.tabStops, stops);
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
      // ESC[0m, the erase in place, the words and their line end, ESC[0 q.
      EXPECT_LE(bytes.size(), tty.known ? 43u : 44u) << ::testing::PrintToString(bytes);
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

// A row's glyphs without its trailing blanks.
std::string RowWords(const VtModel& vt, int row) {
  std::string text = VtRowText(vt, row);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// A terminal with an alternate screen that shows the shell's lines, taken over by a rig with a
// question asked; sharedSaveSlot as the terminal model has it.
Rig ShellRig(bool sharedSaveSlot) {
  Rig rig(kStandardScreen);
  rig.vt = MakeVtModel(kStandardRows, kWideColumns);
  rig.vt.sharedSaveSlot = sharedSaveSlot;
  for (const std::string& line : kShellLines)
    Feed(rig.vt, line + "\r\n");
  rig.shown = ShownScreen{};
  rig.shown.terminal.enterAlternateScreen = "\x1b[?1049h";
  rig.shown.terminal.leaveAlternateScreen = "\x1b[?1049l";
  std::string out;
  TakeOverTerminal(rig.screen, rig.shown, kStandardScreen, true, out);
  Feed(rig.vt, out);
  ClearTextWindow(rig.screen);
  PutRun(rig.screen, "DIEZ Y OCHO? ");
  return rig;
}

// A terminal of each kind, the drill drawn on it and ended: by its own end, or by a signal's
// hand-back kept ready after a frame that was cut short. Every cell is in the terminal's own
// colours again; where the terminal keeps an alternate screen the shell's lines come back,
// and the last screen's words follow them, else the words stand alone; the shell's prompt goes
// on the row after the words, with the user's cursor style. The scroll-back, where a clear
// of the whole screen goes into it (tmux, GNU screen), holds the shell's lines the take-over
// erased on the main screen, and nothing of the run's.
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
      {"tmux with TERM=ansi: no alternate screen described", false, VtAlternateScreen::Kept, false,
       true},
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
      vt.clearsIntoHistory = true;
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
      const bool alternateKept = c.alternateScreen && c.model == VtAlternateScreen::Kept;
      shown.terminal.drawsOnMainScreen = !alternateKept;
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
      if (alternateKept) expected = kShellLines;
      expected.insert(expected.end(), words.begin(), words.end());
      std::vector<std::string> history;
      int painted = 0;
      for (const std::vector<VtCell>& row : vt.history) {
        std::string text = VtCellsText(row);
        history.push_back(text.erase(text.find_last_not_of(' ') + 1));
        painted += std::any_of(row.begin(), row.end(), [](const VtCell& cell) {
          return cell.foreground != kVtDefaultColour || cell.background != kVtDefaultColour;
        });
      }
      EXPECT_EQ(history, alternateKept ? std::vector<std::string>{} : kShellLines);
      EXPECT_EQ(painted, 0) << "rows of the scroll-back in colours";
      for (int row = 1; row <= vt.rows; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - 1);
        EXPECT_EQ(RowWords(vt, row), at < expected.size() ? expected[at] : "") << "row " << row;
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

// On a terminal with one save slot for DECSC and for the alternate screen's save (libvterm,
// the terminal inside vim and neovim), what the frames do (an insert in the middle of a long
// line, the key line on and off) does not move the last words: they start where the shell's
// cursor was, on its own row.
TEST(FrameHandover, TheLastWordsStartAtTheShellsCursorWithOneSaveSlot) {
  Rig rig = ShellRig(true);
  EditSession session;
  BeginLine(session, rig.screen, true, true);
  std::vector<KeyCode> keys = LineKeys(200);
  const std::vector<KeyCode> to100 = ToPosition100();
  keys.insert(keys.end(), to100.begin(), to100.end());
  keys.push_back(Extended(scan::kInsert));
  for (const std::vector<KeyCode>& group :
       {keys, {Typed('X')}, {Typed(0x14)}, {Typed(0x14)}, {Typed(0x08)}}) {
    for (const KeyCode key : group)
      HandleKey(session, key);
    PutTypeAhead(session);
    ShowCursor(rig.screen, WaitingCursor(session));
    rig.Frame();
    ExpectShowsGrid(rig);
  }
  std::string out;
  ScreenRestore(rig.screen);
  HandBackTerminal(rig.screen, rig.shown, out);
  Feed(rig.vt, out);
  for (std::size_t row = 0; row < kShellLines.size(); ++row)
    EXPECT_EQ(RowWords(rig.vt, static_cast<int>(row) + 1), kShellLines[row]);
  EXPECT_EQ(VtRowText(rig.vt, 4).substr(0, 17), "DIEZ Y OCHO? ahov");
  EXPECT_EQ(rig.vt.cursorRow, 7);
  EXPECT_EQ(rig.vt.cursorColumn, 1);
  EXPECT_TRUE(rig.vt.unknown.empty());
}

// The end puts back a cursor style only where the run sent one: the user's where the terminal
// said it, else the terminal's default; a run that never showed its cursor sends none.
TEST(FrameHandover, ACursorStyleIsPutBackOnlyWhereTheRunSentOne) {
  struct Case {
    const char* name;
    bool cursorShown;
    std::optional<int> said;  // the user's style, as the terminal said it
    int styleAfter;           // the user's is 4
  };
  const Case cases[] = {
      {"the cursor never shown", false, std::nullopt, 4},
      {"the cursor never shown, the style said", false, 4, 4},
      {"the cursor shown", true, std::nullopt, 0},
      {"the cursor shown, the style said", true, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kStandardScreen);
    rig.vt.cursorStyle = 4;
    rig.shown.userCursorStyle = c.said;
    PutRun(rig.screen, "DIEZ Y OCHO? ");
    if (c.cursorShown) ShowCursor(rig.screen, CursorShape::Overwrite);
    rig.Frame();
    std::string out;
    ScreenRestore(rig.screen);
    HandBackTerminal(rig.screen, rig.shown, out);
    Feed(rig.vt, out);
    EXPECT_TRUE(rig.vt.unknown.empty()) << ::testing::PrintToString(rig.vt.unknown);
    EXPECT_EQ(rig.vt.cursorStyle, c.styleAfter);
    EXPECT_EQ(out.find(" q") != std::string::npos, c.cursorShown) << ::testing::PrintToString(out);
  }
}

// A stop hands the terminal back as the end does; the continue enters the run's own screen
// again and draws it whole; the end then gives back the shell's screen with what the stop left
// on it.
TEST(FrameHandover, AStopAndAContinueGiveTheScreenBackAndTakeItAgain) {
  Rig rig = ShellRig(false);
  ShowCursor(rig.screen, CursorShape::Overwrite);
  rig.Frame();
  std::string out;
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
  for (std::size_t row = 0; row < expected.size(); ++row)
    EXPECT_EQ(RowWords(rig.vt, static_cast<int>(row) + 1), expected[row]);
  EXPECT_FALSE(rig.vt.onAlternateScreen);
  EXPECT_TRUE(rig.vt.unknown.empty());
}

}  // namespace
}  // namespace lexdrill
