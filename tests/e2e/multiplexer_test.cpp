// The drill in the terminal multiplexers users run it in, each among a shell's lines: tmux with
// a window in dark text on white (its TERM has no back-colour erase; it keeps an alternate
// screen), and GNU screen with its default settings (no back-colour erase, the alternate
// screen ignored). During the run every cell is the drill's light grey on black; after the end
// the shell's lines are there as they were, where the terminal keeps them, then the last
// screen's words in the terminal's own colours, then the shell's prompt, and nothing twice.
#include <gtest/gtest.h>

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
void StartTheDrill(Session& session) {
  session.TypeLine("lexdrill");
  ASSERT_TRUE(session.WaitFor(
      [](const std::vector<std::string>& screen) {
        return screen.size() > 2 && screen[2] == "DIEZ Y OCHO?";
      },
      "the first question"));
}

// Types at the first question, breaks, and ends the closing prompt with a key.
template <class Session>
void BreakAtTheFirstQuestion(Session& session) {
  session.SendText("eigh");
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

TEST_F(MultiplexerTest, GnuScreenWithItsDefaults) {
  ScreenSession screen;
  screen.TypeLine("echo shell text");
  ASSERT_TRUE(screen.WaitFor(
      [](const std::vector<std::string>& rows) {
        return StartsWithOnly(rows, {"$ echo shell text", "shell text", "$"});
      },
      "the shell's lines"));
  // What screen draws on the terminal outside shows the colours of its own cells.
  ASSERT_NO_FATAL_FAILURE(StartTheDrill(screen));
  ExpectGreyOnBlack(screen.Outside());
  ASSERT_NO_FATAL_FAILURE(BreakAtTheFirstQuestion(screen));
  // Screen keeps no alternate screen: the drill's take-over erased the shell's lines, and the
  // end erases the drill's screen; the last words stand once, at the top.
  std::vector<std::string> expected = kLastWords;
  expected.push_back("$");
  EXPECT_TRUE(screen.WaitFor(
      [&](const std::vector<std::string>& rows) { return StartsWithOnly(rows, expected); },
      "the last words, then the prompt"));
  ExpectOwnColours(screen.Outside());
}

}  // namespace
}  // namespace lexdrill::e2e
