// The drill in the terminal multiplexers users run it in, each among a shell's lines: tmux with
// a window in dark text on white (its TERM has no back-colour erase; it keeps an alternate
// screen), and GNU screen with its default settings (no back-colour erase, the alternate
// screen ignored). During the run every cell is the drill's light grey on black; after the end
// the shell's lines are there as they were, where the terminal keeps them, then the last
// screen's words in the terminal's own colours, then the shell's prompt, and nothing twice.
// Where the drill draws on the main screen (GNU screen, tmux with a TERM that has no alternate
// screen), the scroll-back keeps nothing of the run, also after a stop and fg.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "needs.h"
#include "screen_session.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using MultiplexerTest = NeedsTheDrillOnATerminal;

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";

// What the last screen leaves after a Break at the first question, once the closing prompt has
// had its key.
const std::vector<std::string> kLastWords = {kTitle, "", "DIEZ Y OCHO? eigh*Break*",
                                             "Press any key to return to system"};

// The screen starts with rows, and every row after them is empty.
bool StartsWithOnly(const std::vector<std::string>& screen, const std::vector<std::string>& rows) {
  if (screen.size() < rows.size()) return false;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] != (i < rows.size() ? rows[i] : "")) return false;
  }
  return true;
}

// Runs the drill at the session's shell, up to its first question.
template <class Session>
void StartTheDrill(Session& session, const std::string& command = "lexdrill") {
  session.TypeLine(command);
  ASSERT_TRUE(session.WaitFor(
      [](const std::vector<std::string>& screen) {
        return screen.size() > 2 && screen[2] == "DIEZ Y OCHO?";
      },
      "the first question"));
}

// Types at the first question, breaks, and ends the closing prompt with a key; stopFirst: the
// drill is stopped before the Break (the shell reports it and prompts) and taken back with fg.
template <class Session>
void BreakAtTheFirstQuestion(Session& session, bool stopFirst = false) {
  session.SendText("eigh");
  if (stopFirst) {
    const auto shows = [&](const std::string& row1, const std::string& row3) {
      return session.WaitFor(
          [&](const std::vector<std::string>& screen) {
            return screen.size() > 2 && screen[0] == row1 && screen[2] == row3;
          },
          "\"" + row1 + "\" and \"" + row3 + "\"");
    };
    ASSERT_TRUE(shows(kTitle, "DIEZ Y OCHO? eigh"));
    ASSERT_EQ(session.SignalProgram(SIGTSTP), "");
    ASSERT_TRUE(session.WaitFor(
        [](const std::vector<std::string>& screen) { return AnyRow(screen, "Stopped"); },
        "the shell's notice of the stop"));
    session.TypeLine("fg");
    ASSERT_TRUE(shows(kTitle, "DIEZ Y OCHO? eigh"));
  }
  // The prompt drops keys typed before its short pause ends: one typed with the Break is gone
  // when the drill waits for its key.
  session.SendKeys({"C-c", "z"});
  ASSERT_TRUE(session.WaitFor(
      [](const std::vector<std::string>& screen) {
        return screen.size() > 3 && screen[3] == "Press any key to return to system";
      },
      "the closing prompt"));
  ASSERT_TRUE(session.WaitForTheDrillToRead());
  session.SendKeys({"Enter"});
}

// While the drill waits: every cell of the terminal light grey on black, the blanks too (what a
// multiplexer draws on the terminal outside may take a moment to follow).
void ExpectGreyOnBlack(TmuxSession& terminal) {
  const auto allGrey = [&](const std::vector<std::string>&) {
    const std::vector<std::string> colours = terminal.CellColours();
    return colours.size() == 25u &&
           std::all_of(colours.begin(), colours.end(),
                       [](const std::string& row) { return row == std::string(80, 'g'); });
  };
  EXPECT_TRUE(terminal.WaitFor(allGrey, "every cell grey on black"))
      << ::testing::PrintToString(terminal.CellColours());
}

// After the end: no cell in the drill's colours, or in any but the terminal's own.
void ExpectOwnColours(TmuxSession& terminal) {
  const auto allOwn = [&](const std::vector<std::string>&) {
    const std::vector<std::string> colours = terminal.CellColours();
    return std::all_of(colours.begin(), colours.end(), [](const std::string& row) {
      return row.find_first_not_of('d') == std::string::npos;
    });
  };
  EXPECT_TRUE(terminal.WaitFor(allOwn, "every cell in the terminal's own colours"))
      << ::testing::PrintToString(terminal.CellColours());
}

TEST_F(MultiplexerTest, TmuxInDarkTextOnWhite) {
  TmuxSession tmux(InteractiveShell{});
  tmux.SetOption("window-style", "fg=black,bg=white");
  ASSERT_TRUE(tmux.WaitForRow(2, "$"));
  tmux.TypeLine("echo shell text");
  ASSERT_TRUE(tmux.WaitForRow(4, "$"));
  ASSERT_NO_FATAL_FAILURE(StartTheDrill(tmux));
  ExpectGreyOnBlack(tmux);
  ASSERT_NO_FATAL_FAILURE(BreakAtTheFirstQuestion(tmux));
  std::vector<std::string> expected = {"$ set -b", "$ echo shell text", "shell text", "$ lexdrill"};
  expected.insert(expected.end(), kLastWords.begin(), kLastWords.end());
  expected.push_back("$");
  EXPECT_TRUE(tmux.WaitFor(
      [&](const std::vector<std::string>& screen) { return StartsWithOnly(screen, expected); },
      "the shell's lines, the last words, the prompt"));
  EXPECT_TRUE(tmux.WaitForCursor(2, 8, true));
  ExpectOwnColours(tmux);
}

// Every row of a scroll-back in the terminal's own colours.
void ExpectNoColoursIn(const std::vector<std::string>& colours) {
  EXPECT_TRUE(std::all_of(colours.begin(), colours.end(), [](const std::string& row) {
    return row.find_first_not_of('d') == std::string::npos;
  })) << ::testing::PrintToString(colours);
}

// How many rows show text.
int RowsWith(const std::vector<std::string>& rows, const std::string& text) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& row) {
    return row.find(text) != std::string::npos;
  }));
}

// On the main screen, grey on black while the drill runs; after a Break (a stop and fg first,
// where stop says) the last words alone at the top, then the prompt, in the terminal's own
// colours. outside: the terminal the session is drawn on.
template <class Session>
void BreakToTheLastWordsAlone(Session& session, TmuxSession& outside, bool stop) {
  ExpectGreyOnBlack(outside);
  ASSERT_NO_FATAL_FAILURE(BreakAtTheFirstQuestion(session, stop));
  std::vector<std::string> expected = kLastWords;
  expected.push_back("$");
  EXPECT_TRUE(session.WaitFor(
      [&](const std::vector<std::string>& rows) { return StartsWithOnly(rows, expected); },
      "the last words, then the prompt"));
  ExpectOwnColours(outside);
}

// tmux with a TERM whose description has no alternate screen: the drill draws on the main
// screen. Its scroll-back keeps what a clear of the whole screen erases there: the shell's
// lines the take-over erased, and nothing of the run, whose screen is erased in place, also
// by a stop and at the take-over after it; the last words stand once.
TEST_F(MultiplexerTest, TmuxWithoutAnAlternateScreenKeepsTheRunOutOfItsScrollBack) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "a stop and fg before the Break" : "a Break");
    TmuxSession tmux(InteractiveShell{});
    ASSERT_TRUE(tmux.WaitForRow(2, "$"));
    tmux.TypeLine("echo shell text");
    ASSERT_TRUE(tmux.WaitForRow(4, "$"));
    ASSERT_NO_FATAL_FAILURE(StartTheDrill(tmux, "TERM=ansi lexdrill"));
    ASSERT_NO_FATAL_FAILURE(BreakToTheLastWordsAlone(tmux, tmux, stop));
    EXPECT_EQ(tmux.History(), (std::vector<std::string>{"$ set -b", "$ echo shell text",
                                                        "shell text", "$ TERM=ansi lexdrill"}));
    ExpectNoColoursIn(tmux.HistoryColours());
  }
}

TEST_F(MultiplexerTest, GnuScreenWithItsDefaults) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "a stop and fg before the Break" : "a Break");
    ScreenSession screen;
    screen.TypeLine("echo shell text");
    ASSERT_TRUE(screen.WaitFor(
        [](const std::vector<std::string>& rows) {
          return StartsWithOnly(rows, {"$ echo shell text", "shell text", "$"});
        },
        "the shell's lines"));
    // What screen draws on the terminal outside shows the colours of its own cells. Screen
    // keeps no alternate screen: the drill's take-over erased the shell's lines, and the end
    // erases the drill's screen; the last words stand once, at the top.
    ASSERT_NO_FATAL_FAILURE(StartTheDrill(screen));
    ASSERT_NO_FATAL_FAILURE(BreakToTheLastWordsAlone(screen, screen.Outside(), stop));
    // Its scroll-back keeps what a clear of the whole screen erases: the shell's lines, and
    // nothing of the run, whose screen is erased in place.
    const std::vector<std::string> all = screen.HistoryAndScreen();
    EXPECT_EQ(RowsWith(all, "$ echo shell text"), 1) << NumberedRows("history and screen", all);
    for (const std::string& words : kLastWords) {
      if (words.empty()) continue;
      EXPECT_EQ(RowsWith(all, words), 1) << words;
    }
    EXPECT_EQ(RowsWith(all, "Stopped"), 0) << NumberedRows("history and screen", all);
    const std::vector<std::string> history = screen.ScrollBackColours();
    EXPECT_FALSE(history.empty());
    ExpectNoColoursIn(history);
  }
}

}  // namespace
}  // namespace lexdrill::e2e
