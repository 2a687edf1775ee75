// The drill on the kinds of terminal there are, on a pseudo-terminal the test owns: with and
// without back-colour erase, with an alternate screen kept, ignored or not there at all; one
// that cannot place the cursor (TERM=dumb), one whose user wants no colours (NO_COLOR); and the
// user's cursor style asked for at the take-over and put back at the end.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pty_session.h"
#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

using namespace std::chrono_literals;

bool WrittenEnds(PtySession& pty, const std::string& end) {
  return pty.WaitFor(
      [&](const testing::VtModel&) {
        const std::string& written = pty.Written();
        return written.size() >= end.size() &&
               written.compare(written.size() - end.size(), end.size(), end) == 0;
      },
      "the terminal's bytes to end in " + ::testing::PrintToString(end));
}

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";
const std::string kShellLines = "$ echo shell text\r\nshell text\r\n$ lexdrill\r\n";
const std::vector<std::string> kShellRows = {"$ echo shell text", "shell text", "$ lexdrill"};
const char* const kRightAnswers[] = {"EIGHTEEN", "THURSDAY", "DESK",        "PAPER", "WALL",
                                     "WINDOW",   "POOR",     "COMFORTABLE", "SPOON", "ORANGE JUICE",
                                     "WINTER",   "NEVER",    "WOOD",        "GOLD",  "SHOE",
                                     "BREAD",    "CLOSED",   "YESTERDAY",   "DRY",   "HEART"};

// The drill's cursor shows, as an underline: it waits for a key.
bool ShowsTheDrillsCursor(const testing::VtModel& vt) {
  return vt.cursorVisible && (vt.cursorStyle == 3 || vt.consoleCursorSize == 2);
}
bool Waiting(PtySession& pty) {
  return pty.WaitFor(ShowsTheDrillsCursor, "the drill to wait for a key");
}

// The first cell of the terminal that is not light grey on black, the blanks counted too:
// {0, 0} where there is none.
std::pair<int, int> FirstCellNotGreyOnBlack(const testing::VtModel& vt) {
  for (int row = 1; row <= vt.rows; ++row) {
    for (int column = 1; column <= vt.columns; ++column) {
      const testing::VtCell& cell = testing::VtCellAt(vt, row, column);
      if (cell.foreground != 7 || cell.background != 0) return {row, column};
    }
  }
  return {0, 0};
}

// Every cell grey on black once the frame being shown has arrived whole: the terminal passes a
// big write on in pieces, and the rows below the text may come in the last one.
void ExpectGreyOnBlack(PtySession& pty) {
  pty.WaitFor([](const testing::VtModel& vt) { return FirstCellNotGreyOnBlack(vt).first == 0; },
              "every cell grey on black");
  const auto [row, column] = FirstCellNotGreyOnBlack(pty.Vt());
  if (row != 0) {
    ADD_FAILURE() << "row " << row << ", column " << column
                  << " is not grey on black: " << testing::VtRowText(pty.Vt(), row);
  }
}

// Keys until the closing prompt has taken one: those typed during its short pause are dropped.
PtyEnd AnswerThePrompt(PtySession& pty) {
  EXPECT_TRUE(pty.ScreenShows("Press any key to return to system"));
  for (int tries = 0; tries < 100; ++tries) {
    pty.Type("x");
    const PtyEnd end = pty.WaitForEnd(std::chrono::milliseconds(50));
    if (end.ended) return end;
  }
  return pty.WaitForEnd();
}

struct TerminalKind {
  const char* name;
  std::vector<std::string> environment;
  bool backColourErase;
  testing::VtAlternateScreen alternateScreen;
};

struct Ending {
  const char* name;
  std::string binary;
  std::function<PtyEnd(PtySession&)> end;
  std::vector<std::string> lastWords;  // the last screen's rows, first to last with a glyph
  // What a stop on the way left on the main screen: there still where the terminal keeps an
  // alternate screen.
  std::vector<std::string> stopWords = {};
};

// Each kind of terminal, each way a run ends: during the run every cell is grey on black;
// after the end every cell is in the terminal's own colours, the shell's lines are back where
// the terminal keeps an alternate screen, and the last screen's words follow them once.
TEST(TerminalKindsTest, EveryCellDuringTheRunAndAfterEveryEnd) {
  using testing::VtAlternateScreen;
  const std::vector<TerminalKind> kinds = {
      {"xterm", {"LANG=C.UTF-8", "TERM=xterm"}, true, VtAlternateScreen::Kept},
      {"TERM=screen, as in tmux", {"LANG=C.UTF-8", "TERM=screen"}, false, VtAlternateScreen::Kept},
      {"GNU screen, altscreen off",
       {"LANG=C.UTF-8", "TERM=screen", "STY=1.lexdrill"},
       false,
       VtAlternateScreen::Ignored},
      {"the Linux console", {"LANG=C.UTF-8", "TERM=linux"}, true, VtAlternateScreen::Absent},
  };
  const auto breakAndKey = [](PtySession& pty) {
    pty.Type("eigh");
    EXPECT_TRUE(pty.ScreenShows("eigh"));
    pty.Type("\x03");
    return AnswerThePrompt(pty);
  };
  const auto signalEnd = [](int signal) {
    return [signal](PtySession& pty) {
      pty.Type("eigh");
      EXPECT_TRUE(pty.ScreenShows("eigh"));
      pty.Signal(signal);
      return pty.WaitForEnd();
    };
  };
  const std::vector<Ending> endings = {
      {"Break",
       "lexdrill",
       breakAndKey,
       {kTitle, "", "DIEZ Y OCHO? eigh*Break*", "Press any key to return to system"}},
      {"an error report",
       "lexdrill-zero-pairs",
       [](PtySession& pty) { return AnswerThePrompt(pty); },
       {"NO PAIRS TODAY", "", "", "Overflow in module LEXDRILL at address 1000:00DF", "",
        "Press any key to return to system"}},
      {"the normal end",
       "lexdrill",
       [](PtySession& pty) {
         for (const char* answer : kRightAnswers) {
           EXPECT_TRUE(Waiting(pty));
           pty.Type(std::string(answer) + "\r");
         }
         return pty.WaitForEnd();
       },
       {"YOUR SCORE IS  100 %"}},
      {"SIGTERM", "lexdrill", signalEnd(SIGTERM), {kTitle, "", "DIEZ Y OCHO? eigh"}},
      {"SIGHUP", "lexdrill", signalEnd(SIGHUP), {kTitle, "", "DIEZ Y OCHO? eigh"}},
      // A stop that does not stop (the session leader's group is orphaned) hands the terminal
      // back and takes it again at once, all of it grey on black again.
      {"SIGTSTP, then SIGTERM",
       "lexdrill",
       [signalEnd](PtySession& pty) {
         const std::size_t before = pty.Written().size();
         pty.Signal(SIGTSTP);
         // The hand-back ends by showing the user's cursor; the frame drawn again after it ends
         // with the drill's.
         EXPECT_TRUE(pty.WaitFor(
             [&](const testing::VtModel& vt) {
               const std::size_t handedBack = pty.Written().find("\x1b[?25h", before);
               return handedBack != std::string::npos &&
                      pty.Written().find(kTitle, handedBack) != std::string::npos &&
                      ShowsTheDrillsCursor(vt);
             },
             "the terminal taken again"));
         ExpectGreyOnBlack(pty);
         return signalEnd(SIGTERM)(pty);
       },
       {kTitle, "", "DIEZ Y OCHO? eigh"},
       {kTitle, "", "DIEZ Y OCHO?"}},
  };
  for (const TerminalKind& kind : kinds) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(kind.name) + ", " + ending.name);
      PtyOptions options;
      options.binary = BinaryPath(ending.binary);
      options.environment = kind.environment;
      options.backColourErase = kind.backColourErase;
      options.alternateScreen = kind.alternateScreen;
      options.shownBefore = kShellLines;
      PtySession pty(options);
      ASSERT_TRUE(pty.WaitFor(
          [](const testing::VtModel& vt) {
            return testing::VtRowText(vt, 3).find("DIEZ Y OCHO?") == 0 ||
                   testing::VtRowText(vt, 6).find("Press any key") == 0;
          },
          "the first question or the report"));
      if (ending.binary == "lexdrill") {
        ASSERT_TRUE(Waiting(pty));
      }
      ExpectGreyOnBlack(pty);
      const PtyEnd end = ending.end(pty);
      ASSERT_TRUE(end.ended);
      EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
      EXPECT_EQ(HandBackFaults(pty.Vt()), "");
      std::vector<std::string> expected;
      if (kind.alternateScreen == VtAlternateScreen::Kept) {
        expected = kShellRows;
        expected.insert(expected.end(), ending.stopWords.begin(), ending.stopWords.end());
      }
      expected.insert(expected.end(), ending.lastWords.begin(), ending.lastWords.end());
      EXPECT_EQ(ShownRows(pty.Vt()), expected);
      // The shell's prompt goes on the row after the words.
      EXPECT_EQ(pty.Vt().cursorRow, static_cast<int>(expected.size()) + 1);
      EXPECT_EQ(pty.Vt().cursorColumn, 1);
    }
  }
}

// The user's cursor style, asked for at the take-over: put back as the terminal said it, or as
// its default where it did not say; keys typed while no answer has come are used in order.
TEST(CursorStyleTest, TheUsersStyleIsPutBack) {
  struct Case {
    const char* name;
    bool attributes;  // the terminal answers DA1
    int style;        // and DECRQSS with this style; -1: not
  };
  const std::vector<Case> cases = {
      {"from the DECRQSS answer", true, 2},
      {"only DA1 answered", true, -1},
      {"no answer at all", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.answersAttributes = c.attributes;
    options.cursorStyle = c.style;
    PtySession pty(options);
    ASSERT_TRUE(Waiting(pty));
    pty.Type("eighteen\rth");
    ASSERT_TRUE(pty.WaitForRow(2, "JUEVES? th"));
    pty.Type("ursday\r");
    ASSERT_TRUE(pty.WaitForRow(2, "ESCRITORIO?"));
    pty.Type("\x03");
    const PtyEnd end = AnswerThePrompt(pty);
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    const int userStyle = std::max(c.style, 0);
    EXPECT_EQ(pty.Vt().cursorStyle, userStyle);
    EXPECT_EQ(HandBackFaults(pty.Vt(), userStyle), "");
    EXPECT_EQ(pty.Vt().bells, 0);
  }
}

// NO_COLOR, set and not empty: the terminal's own colours, with every sequence else the same;
// set but empty, it asks nothing.
TEST(NoColourTest, TheTerminalsOwnColours) {
  for (const bool set : {true, false}) {
    SCOPED_TRACE(set ? "NO_COLOR=1" : "NO_COLOR=");
    PtyOptions options;
    options.environment = {"LANG=C.UTF-8", "TERM=xterm", set ? "NO_COLOR=1" : "NO_COLOR="};
    PtySession pty(options);
    ASSERT_TRUE(Waiting(pty));
    pty.Type("eighteen\r");
    ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
    ASSERT_TRUE(Waiting(pty));
    const testing::VtCell blank = testing::VtCellAt(pty.Vt(), 5, 5);
    EXPECT_EQ(blank.background, set ? testing::kVtDefaultColour : 0);
    pty.Signal(SIGTERM);
    ASSERT_TRUE(pty.WaitForEnd().ended);
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
    // The take-over as always, but in the terminal's own colours; no SGR but ESC[0m.
    const std::string& written = pty.Written();
    const std::string takeOver =
        set ? "\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1bP$q q\x1b\\\x1b[2$w\x1b[c" + kTitle
            : "\x1b[0;37;40m\x1b[H\x1b[2J\x1b[?7h\x1bP$q q\x1b\\\x1b[2$w\x1b[c" + kTitle;
    EXPECT_NE(written.find(takeOver), std::string::npos) << ::testing::PrintToString(written);
    std::size_t sgrs = 0;
    for (std::size_t at = written.find("\x1b["); at != std::string::npos;
         at = written.find("\x1b[", at + 1)) {
      const std::size_t final = written.find_first_not_of("0123456789;?", at + 2);
      if (final == std::string::npos || written[final] != 'm') continue;
      ++sgrs;
      if (set) {
        EXPECT_EQ(written.substr(at, final + 1 - at), "\x1b[0m");
      }
    }
    EXPECT_GT(sgrs, 2u);
  }
}

// No cursor placement: plain lines as on a redirected stream, read in the terminal's own line
// mode (it echoes what is typed, and its Enter ends the line); its Ctrl+C is Break. What
// reaches the terminal has gone through its own processing: CR LF written comes out CR CR LF.
TEST(LineTerminalTest, PlainLinesAndTheTerminalsOwnLineMode) {
  const std::vector<std::vector<std::string>> environments = {
      {"LANG=C.UTF-8", "TERM=dumb"}, {"LANG=C.UTF-8", "TERM="}, {"LANG=C.UTF-8"}};
  for (const std::vector<std::string>& environment : environments) {
    SCOPED_TRACE(environment.back());
    PtyOptions options;
    options.environment = environment;
    PtySession pty(options);
    const std::string title = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\r\n\r\r\n";
    ASSERT_TRUE(WrittenEnds(pty, title + "DIEZ Y OCHO? "));
    pty.Type("eighteen\r");
    ASSERT_TRUE(WrittenEnds(pty, "eighteen\r\n\r\r\nJUEVES? "));
    pty.Type("friday\r");
    ASSERT_TRUE(WrittenEnds(pty, "friday\r\nTRY AGAIN? "));
    pty.Type("desk, table\r");
    ASSERT_TRUE(WrittenEnds(pty, "desk, table\r\n\r\r\nRedo from start\r\r\n? "));
    // The interrupt flushes what the terminal still holds of its output: the echo first.
    pty.Type("eigh");
    ASSERT_TRUE(WrittenEnds(pty, "? eigh"));
    pty.Type("\x03");
    const PtyEnd end = pty.WaitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(pty.Written(), title +
                                 "DIEZ Y OCHO? eighteen\r\n\r\r\nJUEVES? friday\r\nTRY AGAIN? "
                                 "desk, table\r\n\r\r\nRedo from start\r\r\n? eigh^C*Break*");
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  }
}

// Keys typed before the terminal's answers come are used in order; the answers are no keys.
TEST(CursorStyleTest, KeysTypedBeforeTheAnswersComeAreKeptInOrder) {
  PtyOptions options;
  options.cursorStyle = 2;
  options.answerDelay = 300ms;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle == 3; },
                          "the drill to wait for keys"));
  EXPECT_NE(pty.Written().find("\x1bP$q q\x1b\\\x1b[2$w\x1b[c"), std::string::npos);
  pty.Type("eigh");
  ASSERT_TRUE(pty.ScreenShows("eigh"));
  ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel&) { return !pty.AnswersHeld(); },
                          "the answers to go to the drill"));
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  EXPECT_EQ(pty.Vt().bells, 0);
  pty.Signal(SIGTERM);
  ASSERT_TRUE(pty.WaitForEnd().ended);
}

}  // namespace
}  // namespace lexdrill::e2e
