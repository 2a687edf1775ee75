// How a run on the terminal ends: Break and errors with the closing prompt, signals. After
// every ending the terminal's settings are as they were before the run. (A stop and continue
// among a shell's jobs: job_control_test.cpp.)
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using ConsoleEndingTest = NeedsTheDrillOnATerminal;

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";

std::string Drill(const std::string& build = "lexdrill") {
  return "LANG=C.UTF-8 " + BinaryPath(build);
}

// The closing prompt drops the keys typed before it and during its short pause, then waits for
// one key: that one is pressed once the drill waits for it, nothing typed waiting.
void PressAtThePrompt(TmuxSession& tmux, const std::string& key) {
  ASSERT_TRUE(tmux.WaitForTheDrillToRead());
  tmux.SendKeys({key});
}

bool ScreenStarts(TmuxSession& tmux, const std::vector<std::string>& top) {
  return tmux.WaitFor(
      [&](const std::vector<std::string>& screen) {
        if (screen.size() < top.size()) return false;
        return std::equal(top.begin(), top.end(), screen.begin());
      },
      "the screen to start with \"" + top.front() + "\"...");
}

TEST_F(ConsoleEndingTest, BreakShowsThePromptAndEndsAfterOneKey) {
  // Any key ends the wait; an arrow's three bytes count as one key.
  for (const char* key : {"Left", "F1", "x"}) {
    SCOPED_TRACE(key);
    TmuxSession tmux(Drill());
    ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
    tmux.SendText("eigh");
    // A key typed right after the Break comes before the prompt's pause ends: it is dropped.
    tmux.SendKeys({"Home", "C-c", "z"});
    // "*Break*" right after the typed text, the prompt on the next row.
    ASSERT_TRUE(ScreenStarts(
        tmux, {kTitle, "", "DIEZ Y OCHO? eigh*Break*", "Press any key to return to system", ""}));
    ASSERT_NO_FATAL_FAILURE(PressAtThePrompt(tmux, key));
    EXPECT_EQ(tmux.WaitForExit(), 0);
    EXPECT_EQ(tmux.SettingsAfter(), tmux.SettingsBefore());
    EXPECT_TRUE(tmux.WaitForCursor(0, 4, true));
  }
}

TEST_F(ConsoleEndingTest, AnErrorIsReportedThenThePromptWaitsForOneKey) {
  // A test build whose vocabulary has a pair count of 0: the score's ratio is 0 / 0.
  TmuxSession tmux(Drill("lexdrill-zero-pairs"));
  // The empty row where the cursor stood, the report, an empty row, the prompt.
  ASSERT_TRUE(ScreenStarts(
      tmux, {"NO PAIRS TODAY", "", "", "Overflow in module LEXDRILL at address 1000:00DF", "",
             "Press any key to return to system", ""}));
  ASSERT_NO_FATAL_FAILURE(PressAtThePrompt(tmux, "Down"));
  EXPECT_EQ(tmux.WaitForExit(), 255);
  EXPECT_EQ(tmux.SettingsAfter(), tmux.SettingsBefore());
  EXPECT_TRUE(tmux.WaitForCursor(0, 6, true));
}

TEST_F(ConsoleEndingTest, InterruptDoesNothing) {
  TmuxSession tmux(Drill());
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendText("eigh");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eigh"));
  ASSERT_EQ(tmux.SignalProgram(SIGINT), "");
  tmux.SendText("teen");
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitForRow(2, "JUEVES?"));
}

TEST_F(ConsoleEndingTest, EndingSignalsHandTheTerminalBack) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    TmuxSession tmux(Drill());
    tmux.AcceptShellNotices();
    ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
    tmux.SendText("eigh");
    ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eigh"));
    ASSERT_TRUE(tmux.WaitForCursor(17, 2, true));
    tmux.SendKeys({"Home"});  // the cursor away from where the hand-back puts it
    ASSERT_TRUE(tmux.WaitForCursor(13, 2, true));
    ASSERT_EQ(tmux.SignalProgram(signal), "");
    // The process ends with the signal's own status; the terminal is as it was, with the last
    // screen's words and the cursor on the row after them.
    EXPECT_EQ(tmux.WaitForExit(), 128 + signal);
    EXPECT_EQ(tmux.SettingsAfter(), tmux.SettingsBefore());
    EXPECT_TRUE(tmux.WaitForCursor(0, 3, true));
    EXPECT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eigh"));
  }
}

}  // namespace
}  // namespace lexdrill::e2e
