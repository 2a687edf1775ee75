// The drill among an interactive shell's jobs, in tmux: stopped and continued in the foreground,
// sent to the background, and a batch run started in the background. Whatever the shell does
// with the job, the drill draws only while it is in the terminal's foreground, and hands the
// terminal back as it found it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";

bool ScreenHas(TmuxSession& tmux, const std::string& text) {
  return tmux.WaitFor([&](const std::vector<std::string>& screen) { return AnyRow(screen, text); },
                      "a row with \"" + text + "\"");
}

// The shell waits at its prompt: the last row that is not empty is the bare prompt.
bool AtThePrompt(TmuxSession& tmux) {
  return tmux.WaitFor(
      [](const std::vector<std::string>& screen) {
        for (auto row = screen.rbegin(); row != screen.rend(); ++row) {
          if (!row->empty()) return *row == "$";
        }
        return false;
      },
      "the shell's prompt");
}

// The terminal as the shell had it: the cursor visible, no scroll region, and the shell's last
// row drawn in the terminal's own colours.
void ExpectTheShellsTerminal(TmuxSession& tmux, int rows = 25) {
  EXPECT_TRUE(tmux.Cursor().visible);
  EXPECT_EQ(tmux.ScrollRegion(), std::make_pair(0, rows - 1));
  const std::vector<std::string> screen = tmux.ScreenWithAttributes();
  for (auto row = screen.rbegin(); row != screen.rend(); ++row) {
    if (row->empty()) continue;
    EXPECT_EQ(WithoutDefaultColours(*row).find('\x1b'), std::string::npos)
        << "the shell's last row, with its attributes: " << ::testing::PrintToString(*row);
    break;
  }
}

// An interactive shell in tmux, waiting at its prompt; at the end of each test the terminal is
// as the shell had it at the start: its settings, the cursor, no scroll region, its colours.
class JobControlTest : public NeedsTheDrillOnATerminal {
 protected:
  void SetUp() override {
    NeedsTheDrillOnATerminal::SetUp();
    if (IsSkipped()) return;
    shell_.emplace(InteractiveShell{});
    ASSERT_TRUE(AtThePrompt(*shell_));
    shellSettings_ = shell_->SettingsNow();
  }
  void TearDown() override {
    if (shell_ && !HasFailure()) {
      EXPECT_EQ(shell_->SettingsNow(), shellSettings_);
      ExpectTheShellsTerminal(*shell_);
    }
    shell_.reset();
    NeedsTheDrillOnATerminal::TearDown();
  }
  TmuxSession& Shell() { return *shell_; }

 private:
  std::optional<TmuxSession> shell_;
  std::string shellSettings_;
};

void StartTheDrill(TmuxSession& tmux) {
  ASSERT_TRUE(AtThePrompt(tmux));
  tmux.TypeLine("lexdrill");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendText("eigh");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO? eigh"));
}

// After fg: the whole frame again, the keys read raw, then Break and the closing prompt.
// A stop request, as Ctrl+Z at a shell's own job would send it: the shell reports it and
// prompts again.
void StopTheDrill(TmuxSession& tmux) {
  ASSERT_EQ(tmux.SignalProgram(SIGTSTP), "");
  ASSERT_TRUE(ScreenHas(tmux, "Stopped"));
  ASSERT_TRUE(AtThePrompt(tmux));
}

void FinishInTheForeground(TmuxSession& tmux) {
  tmux.TypeLine("fg");
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::vector<std::string>& screen) {
        return screen.size() >= 3 && screen[0] == kTitle && screen[1].empty() &&
               screen[2] == "DIEZ Y OCHO? eigh";
      },
      "the whole frame again"));
  tmux.SendText("teen");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForRow(2, "JUEVES?"));
  // The prompt drops keys typed before its short pause ends: one typed with the Break is gone
  // when the drill waits for its key.
  tmux.SendKeys({"C-c", "z"});
  ASSERT_TRUE(tmux.WaitForRow(3, "Press any key to return to system"));
  ASSERT_TRUE(tmux.WaitForTheDrillToRead());
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(AtThePrompt(tmux));
}

TEST_F(JobControlTest, AStopHandsTheTerminalBackAndFgTakesItAgain) {
  TmuxSession& tmux = Shell();
  ASSERT_NO_FATAL_FAILURE(StartTheDrill(tmux));
  const int pid = tmux.ProgramPid();
  ASSERT_NO_FATAL_FAILURE(StopTheDrill(tmux));
  EXPECT_EQ(ProcessState(pid), 'T');
  ExpectTheShellsTerminal(tmux);
  ASSERT_NO_FATAL_FAILURE(FinishInTheForeground(tmux));
}

TEST_F(JobControlTest, InTheBackgroundTheDrillDrawsNothingUntilFg) {
  TmuxSession& tmux = Shell();
  ASSERT_NO_FATAL_FAILURE(StartTheDrill(tmux));
  const int pid = tmux.ProgramPid();
  ASSERT_NO_FATAL_FAILURE(StopTheDrill(tmux));
  tmux.TypeLine("clear; bg");
  // Continued in the background, it needs keys: it stops again before it reads, as a read
  // there would stop it, and has drawn nothing over the shell.
  ASSERT_TRUE(tmux.WaitFor(
      [](const std::vector<std::string>& screen) {
        auto row = std::find_if(screen.begin(), screen.end(), [](const std::string& text) {
          return text.find("lexdrill &") != std::string::npos;
        });
        return row != screen.end() && std::any_of(row, screen.end(), [](const std::string& text) {
                 return text.find("Stopped") != std::string::npos;
               });
      },
      "the job to stop again in the background"));
  EXPECT_EQ(ProcessState(pid), 'T');
  const std::vector<std::string> screen = tmux.Screen();
  EXPECT_FALSE(AnyRow(screen, kTitle)) << tmux.DescribeScreen();
  EXPECT_FALSE(AnyRow(screen, "DIEZ Y OCHO?")) << tmux.DescribeScreen();
  ExpectTheShellsTerminal(tmux);
  ASSERT_NO_FATAL_FAILURE(FinishInTheForeground(tmux));
}

TEST_F(JobControlTest, ABatchRunInTheBackgroundNeverTouchesTheTerminal) {
  TmuxSession& tmux = Shell();
  {
    std::ofstream answers(tmux.PathOf("answers.txt"), std::ios::binary);
    answers << Fixture("all_right.in");
  }
  tmux.TypeLine("lexdrill < answers.txt > out.txt & wait; echo status $?");
  ASSERT_TRUE(ScreenHas(tmux, "status "));
  ASSERT_TRUE(AtThePrompt(tmux));
  // It ran to its end without ever stopping for the terminal.
  EXPECT_TRUE(AnyRow(tmux.Screen(), "status 0")) << tmux.DescribeScreen();
  EXPECT_TRUE(AnyRow(tmux.Screen(), "Done")) << tmux.DescribeScreen();
  EXPECT_FALSE(AnyRow(tmux.Screen(), "Stopped")) << tmux.DescribeScreen();
  // Nothing was cleared: the command line is still on the screen.
  EXPECT_EQ(tmux.Screen()[1], "$ lexdrill < answers.txt > out.txt & wait; echo status $?");
  EXPECT_TRUE(tmux.Contents("out.txt") == Fixture("all_right.out"));
}

TEST_F(JobControlTest, ADrillStartedInTheBackgroundTakesTheTerminalAtFg) {
  TmuxSession& tmux = Shell();
  tmux.TypeLine("lexdrill &");
  // It needs keys at once, so it stops before it draws or changes anything.
  ASSERT_TRUE(ScreenHas(tmux, "Stopped"));
  EXPECT_FALSE(AnyRow(tmux.Screen(), kTitle)) << tmux.DescribeScreen();
  tmux.TypeLine("fg");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendText("eighteen");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForRow(2, "JUEVES?"));
  ASSERT_EQ(tmux.SignalProgram(SIGTERM), "");
  ASSERT_TRUE(AtThePrompt(tmux));
}

// A stop as the drill begins to wait for its first key (the test build raises it there, after
// tmux's answer to the take-over's question has been read), then fg with every answer typed at
// once: the drill reads them all in one go and runs to its end without drawing again. The score
// is handed back after the shell's lines, once, and fg says the drill ended with 0.
TEST_F(JobControlTest, AStopThenFgAndAnEndWithoutAFrameShowTheScore) {
  TmuxSession& tmux = Shell();
  tmux.TypeLine("LEXDRILL_TEST_FAILURES=poll:0:2:SIGTSTP lexdrill-failing-calls");
  ASSERT_TRUE(ScreenHas(tmux, "Stopped"));
  ASSERT_TRUE(AtThePrompt(tmux));
  tmux.SendBytes("fg; echo status $?\r" + RightAnswersTyped());
  ASSERT_TRUE(ScreenHas(tmux, "status "));
  ASSERT_TRUE(AtThePrompt(tmux));
  const std::vector<std::string> screen = tmux.Screen();
  const auto stopped = std::find_if(screen.begin(), screen.end(), [](const std::string& row) {
    return row.find("Stopped") != std::string::npos;
  });
  const auto score = std::find(stopped, screen.end(), "YOUR SCORE IS  100 %");
  EXPECT_NE(score, screen.end()) << tmux.DescribeScreen();
  EXPECT_EQ(std::count(screen.begin(), screen.end(), "YOUR SCORE IS  100 %"), 1)
      << tmux.DescribeScreen();
  EXPECT_TRUE(AnyRow(screen, "status 0")) << tmux.DescribeScreen();
}

TEST_F(JobControlTest, AfterAStopThatCannotBeCaughtFgTakesTheTerminalAgain) {
  // SIGSTOP gives the drill no chance to hand the terminal back; the shell sets its own
  // settings meanwhile, and at fg the drill puts its own on again.
  TmuxSession& tmux = Shell();
  ASSERT_NO_FATAL_FAILURE(StartTheDrill(tmux));
  ASSERT_EQ(tmux.SignalProgram(SIGSTOP), "");
  ASSERT_TRUE(ScreenHas(tmux, "Stopped"));
  ASSERT_NO_FATAL_FAILURE(FinishInTheForeground(tmux));
}

}  // namespace
}  // namespace lexdrill::e2e
