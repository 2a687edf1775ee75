// The terminals' settings on a pseudo-terminal of the test's own (not its controlling
// terminal, so the run counts as in its foreground): each change made and taken back, a
// terminal that refuses them, the hand-back a signal handler makes and the take after it, and
// the keys typed before raw mode. The settings requests go through the scripted system calls.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/device_faults.h"
#include "platform/undo_list.h"
#include "support/pty_process.h"
#include "support/scripted_system_calls.h"
#include "support/typed_keys.h"

namespace lexdrill::platform {
namespace {

using lexdrill::testing::Call;
using lexdrill::testing::Failing;
using lexdrill::testing::Pretending;
using lexdrill::testing::RecordedCalls;
using lexdrill::testing::Script;
using lexdrill::testing::ScriptStep;

// The run's changes that a terminal's settings show, against the settings found: "found" when
// they are those.
std::string ChangesShown(const termios& now, const termios& found) {
  if (now.c_iflag == found.c_iflag && now.c_lflag == found.c_lflag &&
      now.c_cc[VMIN] == found.c_cc[VMIN] && now.c_cc[VTIME] == found.c_cc[VTIME]) {
    return "found";
  }
  std::string shown;
  if ((now.c_lflag & ISIG) == 0) shown += "break off ";
  const bool raw = (now.c_lflag & (ICANON | ECHO | IEXTEN)) == 0 &&
                   (now.c_iflag & (ICRNL | IXON)) == 0 && now.c_cc[VMIN] == 0 &&
                   now.c_cc[VTIME] == 0;
  if (raw) shown += "raw ";
  if (!raw && (now.c_lflag & ECHO) == 0 && (now.c_lflag & ICANON) != 0) shown += "no echo ";
  return shown.empty() ? "other" : shown.substr(0, shown.size() - 1);
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lexdrill::testing::ResetSystemCalls();
    ResetDeviceFaults();
    terminal_ = pty::OpenTerminal(pty::kTerminalRows, pty::kTerminalColumns);
    ASSERT_GE(terminal_.master, 0);
    slave_ = open(terminal_.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &found_), 0);
  }
  void TearDown() override {
    RunUndo();
    lexdrill::testing::ResetSystemCalls();  // no step left for the next test
    close(slave_);
    close(terminal_.master);
  }
  std::string Shown() const {
    termios now{};
    tcgetattr(slave_, &now);
    return ChangesShown(now, found_);
  }
  // The settings each request on the terminal asked for, in order.
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    for (const auto& call : RecordedCalls(Call::SetTerminal, slave_))
      asked.push_back(ChangesShown(call.settings, found_));
    return asked;
  }
  // Every fault line the run would say, kept from the test's standard error.
  std::string FaultLines() const {
    Script(Pretending(Call::Write, 2));
    SayDeviceFaults();
    std::string lines;
    for (const auto& call : RecordedCalls(Call::Write, 2))
      lines += call.bytes;
    return lines;
  }
  pty::Terminal terminal_;
  int slave_ = -1;
  termios found_{};
};

TEST_F(TerminalTest, EachChangeIsMadeAndTakenBackAloneTheLastGivingBackWhatWasFound) {
  ASSERT_TRUE(SwitchOffBreak(slave_));
  EXPECT_EQ(Shown(), "break off");
  ASSERT_TRUE(SetRawKeyboard(slave_));
  EXPECT_EQ(Shown(), "break off raw");
  RunUndo();
  EXPECT_EQ(Shown(), "found");
  EXPECT_EQ(Asked(),
            (std::vector<std::string>{"break off", "break off raw", "break off", "found"}));
  EXPECT_FALSE(SettingsRefused());
}

TEST_F(TerminalTest, AScreenTerminalOnlyDrawnOnKeepsItsLinesButEchoesNothing) {
  ASSERT_TRUE(SetNoEcho(slave_));
  EXPECT_EQ(Shown(), "no echo");
  RunUndo();
  EXPECT_EQ(Shown(), "found");
}

// A request the terminal fails is made again only while a signal cuts it short, and one it
// takes but does not keep up to eight times; a terminal that still will not take them is kept
// as a fault, said by what was to be done, and tried no more, and gets what it found back.
TEST_F(TerminalTest, ATerminalThatRefusesTheSettingsIsKeptAsAFaultAndHandedBack) {
  constexpr int kEvery = lexdrill::testing::kEveryLater;
  struct Case {
    const char* name;
    ScriptStep refusal;
    bool taken;
    std::size_t requests;  // for raw mode
    const char* line;
  };
  const Case cases[] = {
      {"a hung-up terminal", Failing(Call::SetTerminal, slave_, EIO), false, 1,
       "lexdrill: /dev/tty: cannot put the terminal in raw mode: Input/output error\n"},
      {"a terminal that never keeps them", Pretending(Call::SetTerminal, slave_), false, 8,
       "lexdrill: /dev/tty: cannot put the terminal in raw mode: the settings did not hold\n"},
      {"signals every time", Failing(Call::SetTerminal, slave_, EINTR, kEvery), false, 8,
       "lexdrill: /dev/tty: cannot put the terminal in raw mode: Interrupted system call\n"},
      {"a signal once", Failing(Call::SetTerminal, slave_, EINTR), true, 2, ""},
      {"not kept once", Pretending(Call::SetTerminal, slave_, 1), true, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lexdrill::testing::ResetSystemCalls();
    ResetDeviceFaults();
    Script(c.refusal);
    EXPECT_EQ(SetRawKeyboard(slave_), c.taken);
    EXPECT_EQ(RecordedCalls(Call::SetTerminal, slave_).size(), c.requests);
    EXPECT_EQ(SettingsRefused(), !c.taken);
    EXPECT_TRUE(TakeTerminals());
    EXPECT_EQ(RecordedCalls(Call::SetTerminal, slave_).size(), c.requests) << "tried again";
    EXPECT_EQ(FaultLines(), c.line);
    RunUndo();
    EXPECT_EQ(Shown(), "found");
  }
}

// A handler hands the terminal back and leaves the undo registered; after a continue the
// settings go on again from the handler, and where they do not hold the run's next take puts
// them on.
TEST_F(TerminalTest, AHandlerHandsTheTerminalBackAndTakesItAgainAfterAContinue) {
  ASSERT_TRUE(SwitchOffBreak(slave_) && SetRawKeyboard(slave_));
  RunUndoFromSignal();
  EXPECT_EQ(Shown(), "found");
  ReapplyTerminalModesFromSignal();
  EXPECT_EQ(Shown(), "break off raw");
  const std::size_t before = RecordedCalls(Call::SetTerminal, slave_).size();
  EXPECT_TRUE(TakeTerminals());
  EXPECT_EQ(RecordedCalls(Call::SetTerminal, slave_).size(), before) << "taken though it held";

  RunUndoFromSignal();
  Script(Pretending(Call::SetTerminal, slave_));
  ReapplyTerminalModesFromSignal();
  EXPECT_EQ(Shown(), "found");
  lexdrill::testing::ResetSystemCalls();
  EXPECT_TRUE(TakeTerminals());
  EXPECT_EQ(Shown(), "break off raw");
  RunUndo();
  EXPECT_EQ(Shown(), "found");
}

// The hand-back makes each of its requests again whatever it fails with, in a handler too; a
// change the terminal will not give up is said by that change, the last request's too.
TEST_F(TerminalTest, TheHandBackMakesEachRequestAgainAndSaysTheChangeItCouldNotTakeBack) {
  constexpr int kEvery = lexdrill::testing::kEveryLater;
  struct Case {
    const char* name;
    int nth;  // of the hand-back's requests: 1 takes raw mode off, 2 switches the Break keys on
    int count;
    bool fromSignal;
    const char* line;
  };
  const Case cases[] = {
      {"raw mode's request fails once", 1, 1, false, ""},
      {"the last request fails once", 2, 1, false, ""},
      {"a handler's request fails once", 1, 1, true, ""},
      {"raw mode is never taken off", 1, kEvery, false,
       "lexdrill: /dev/tty: cannot take the terminal out of raw mode: Input/output error\n"},
      {"the Break keys never come back", 2, kEvery, false,
       "lexdrill: /dev/tty: cannot switch the terminal's signal keys back on: Input/output "
       "error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lexdrill::testing::ResetSystemCalls();
    ResetDeviceFaults();
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &found_), 0);
    ASSERT_TRUE(SwitchOffBreak(slave_) && SetRawKeyboard(slave_));
    ScriptStep failing = Failing(Call::SetTerminal, slave_, EIO, c.count);
    failing.first = c.nth;
    Script(failing);
    if (c.fromSignal) {
      RunUndoFromSignal();
      EXPECT_EQ(Shown(), "found");
    }
    RunUndo();
    if (c.count == 1) {
      EXPECT_EQ(Shown(), "found");
    }
    EXPECT_EQ(FaultLines(), c.line);
  }
}

// What was typed before raw mode went through the terminal's line discipline: with its
// CR-to-LF conversion on, an Enter waits as LF.
TEST_F(TerminalTest, TheKeysTypedBeforeRawModeAreCountedOnce) {
  struct Case {
    bool crToLf;
    std::string typed;  // a whole line, so that the line discipline hands it on
    bool enterAsLineFeed;
  };
  const Case cases[] = {{true, "ab\r", true}, {false, "ab\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    termios settings = found_;
    settings.c_iflag = c.crToLf ? (settings.c_iflag | ICRNL) : (settings.c_iflag & ~ICRNL);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
    ASSERT_TRUE(lexdrill::testing::TypeAt(terminal_.master, slave_, c.typed));
    ASSERT_TRUE(SetRawKeyboard(slave_));
    const CookedInput cooked = TakeCookedInput();
    EXPECT_EQ(cooked.count, c.typed.size());
    EXPECT_EQ(cooked.enterAsLineFeed, c.enterAsLineFeed);
    EXPECT_EQ(TakeCookedInput().count, 0U);
    RunUndo();
    DiscardTerminalInput(slave_);
  }
}

// After a handler's hand-back the terminal has its own settings again (or the shell's): what
// is typed then waits as typed in them, and the take after the continue counts it as start-up
// does.
TEST_F(TerminalTest, TheTakeAfterAHandlersHandBackCountsTheKeysTypedMeanwhile) {
  termios settings = found_;
  settings.c_iflag |= ICRNL;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
  found_ = settings;
  ASSERT_TRUE(SwitchOffBreak(slave_) && SetRawKeyboard(slave_));
  TakeCookedInput();
  RunUndoFromSignal();
  ASSERT_TRUE(lexdrill::testing::TypeAt(terminal_.master, slave_, "ab\r"));
  ReapplyTerminalModesFromSignal();
  EXPECT_EQ(Shown(), "break off raw");
  const CookedInput cooked = TakeCookedInput();
  EXPECT_EQ(cooked.count, 3U);
  EXPECT_TRUE(cooked.enterAsLineFeed);
  RunUndo();
  DiscardTerminalInput(slave_);
}

TEST_F(TerminalTest, DescriptorsOfOneTerminalAreKnownAsOne) {
  const pty::Terminal other = pty::OpenTerminal(pty::kTerminalRows, pty::kTerminalColumns);
  const int fds[] = {open(terminal_.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC),
                     open(other.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_TRUE(SameTerminal(slave_, fds[0]));
  EXPECT_FALSE(SameTerminal(slave_, fds[1]));
  EXPECT_FALSE(SameTerminal(slave_, ends[0]));
  for (const int fd : {fds[0], fds[1], other.master, ends[0], ends[1]})
    close(fd);
}

}  // namespace
}  // namespace lexdrill::platform
