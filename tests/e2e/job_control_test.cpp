// The drill among an interactive shell's jobs, in tmux: stopped and continued in the foreground,
// sent to the background, and a batch run started in the background. Whatever the shell does
// with the job, the drill draws only while it is in the terminal's foreground, and hands the
// terminal back as it found it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";

bool AnyRow(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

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
void StopTheDrill(TmuxSession& tmux, int pid) {
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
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
  tmux.SendKeys({"C-c"});
  ASSERT_TRUE(tmux.WaitForRow(3, "Press any key to return to system"));
  // The prompt drops keys typed during its short pause: one typed then is gone when it is over.
  tmux.SendText("z");
  ASSERT_TRUE(
      tmux.WaitFor([&](const std::vector<std::string>&) { return tmux.PendingInput() == 0; },
                   "the prompt to drop the key typed during its pause"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(AtThePrompt(tmux));
}

TEST(JobControlTest, AStopHandsTheTerminalBackAndFgTakesItAgain) {
  TmuxSession tmux(InteractiveShell{});
  ASSERT_TRUE(AtThePrompt(tmux));
  const std::string shellSettings = tmux.SettingsNow();
  StartTheDrill(tmux);
  const int pid = tmux.ProgramPid();
  ASSERT_NO_FATAL_FAILURE(StopTheDrill(tmux, pid));
  EXPECT_EQ(ProcessState(pid), 'T');
  ExpectTheShellsTerminal(tmux);
  FinishInTheForeground(tmux);
  EXPECT_EQ(tmux.SettingsNow(), shellSettings);
  ExpectTheShellsTerminal(tmux);
}

TEST(JobControlTest, InTheBackgroundTheDrillDrawsNothingUntilFg) {
  TmuxSession tmux(InteractiveShell{});
  ASSERT_TRUE(AtThePrompt(tmux));
  const std::string shellSettings = tmux.SettingsNow();
  StartTheDrill(tmux);
  const int pid = tmux.ProgramPid();
  ASSERT_NO_FATAL_FAILURE(StopTheDrill(tmux, pid));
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
  FinishInTheForeground(tmux);
  EXPECT_EQ(tmux.SettingsNow(), shellSettings);
  ExpectTheShellsTerminal(tmux);
}

TEST(JobControlTest, ABatchRunInTheBackgroundNeverTouchesTheTerminal) {
  TmuxSession tmux(InteractiveShell{});
  {
    std::ofstream answers(tmux.PathOf("answers.txt"), std::ios::binary);
    answers << Fixture("all_right.in");
  }
  ASSERT_TRUE(AtThePrompt(tmux));
  const std::string shellSettings = tmux.SettingsNow();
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
  EXPECT_EQ(tmux.SettingsNow(), shellSettings);
  ExpectTheShellsTerminal(tmux);
}

TEST(JobControlTest, ADrillStartedInTheBackgroundTakesTheTerminalAtFg) {
  TmuxSession tmux(InteractiveShell{});
  ASSERT_TRUE(AtThePrompt(tmux));
  const std::string shellSettings = tmux.SettingsNow();
  tmux.TypeLine("lexdrill &");
  // It needs keys at once, so it stops before it draws or changes anything.
  ASSERT_TRUE(ScreenHas(tmux, "Stopped"));
  EXPECT_FALSE(AnyRow(tmux.Screen(), kTitle)) << tmux.DescribeScreen();
  tmux.TypeLine("fg");
  ASSERT_TRUE(tmux.WaitForRow(3, "DIEZ Y OCHO?"));
  tmux.SendText("eighteen");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForRow(2, "JUEVES?"));
  ASSERT_EQ(kill(tmux.ProgramPid(), SIGTERM), 0);
  ASSERT_TRUE(AtThePrompt(tmux));
  EXPECT_EQ(tmux.SettingsNow(), shellSettings);
  ExpectTheShellsTerminal(tmux);
}

TEST(JobControlTest, AfterAStopThatCannotBeCaughtFgTakesTheTerminalAgain) {
  // SIGSTOP gives the drill no chance to hand the terminal back; the shell sets its own
  // settings meanwhile, and at fg the drill puts its own on again.
  TmuxSession tmux(InteractiveShell{});
  ASSERT_TRUE(AtThePrompt(tmux));
  const std::string shellSettings = tmux.SettingsNow();
  StartTheDrill(tmux);
  ASSERT_EQ(kill(tmux.ProgramPid(), SIGSTOP), 0);
  ASSERT_TRUE(ScreenHas(tmux, "Stopped"));
  FinishInTheForeground(tmux);
  EXPECT_EQ(tmux.SettingsNow(), shellSettings);
  ExpectTheShellsTerminal(tmux);
}

}  // namespace
}  // namespace lexdrill::e2e
