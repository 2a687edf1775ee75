// The one launcher the tests and the bench start programs with, and the one way they signal
// them: an exec that fails is said, and no signal goes anywhere but to a child of the caller's
// (never to a pid of 0 or below: a process group, or every process the caller may signal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "support/pty_process.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

// The signal the checks send: ignored by default, so that even a signal gone astray hurts no
// process. The canaries block it, so that it stays pending where /proc shows it.
constexpr int kProbe = SIGURG;

// A child of the test, in its process group, with a child of its own that leads a process group
// of its own; both block every signal they can and wait for the test to close their pipe. A
// signal sent to either stays pending.
class Canary {
 public:
  Canary() {
    int report[2];
    if (pipe2(release_, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(release_[1]);
      sigset_t all;
      sigfillset(&all);
      sigprocmask(SIG_BLOCK, &all, nullptr);
      const pid_t grandchild = fork();
      if (grandchild == 0) WaitForRelease();
      setpgid(grandchild, grandchild);
      (void)!write(report[1], &grandchild, sizeof grandchild);
      char byte;
      while (read(release_[0], &byte, 1) < 0 && errno == EINTR) {
      }
      waitpid(grandchild, nullptr, 0);
      _exit(0);
    }
    close(report[1]);
    if (pid_ > 0 && read(report[0], &grandchild_, sizeof grandchild_) != sizeof grandchild_) {
      grandchild_ = -1;
    }
    close(report[0]);
  }
  ~Canary() {
    close(release_[1]);
    close(release_[0]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  Canary(const Canary&) = delete;
  Canary& operator=(const Canary&) = delete;

  pid_t Pid() const { return pid_; }
  pid_t Grandchild() const { return grandchild_; }

 private:
  [[noreturn]] void WaitForRelease() {
    setpgid(0, 0);
    char byte;
    while (read(release_[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  pid_t grandchild_ = -1;
};

// The signals pending for a process, sent to it or to one of its threads, as bits (signal n is
// bit n - 1); all ones when there is no such process.
std::uint64_t Pending(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::uint64_t pending = 0;
  bool read = false;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0) {
      pending |= std::stoull(line.substr(7), nullptr, 16);
      read = true;
    }
  }
  return read ? pending : ~std::uint64_t{0};
}

constexpr std::uint64_t kProbeBit = std::uint64_t{1} << (kProbe - 1);

// A child of the test that has ended and been waited for: its pid names nothing of the test's.
pid_t AReapedChild() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SignalChildTest, NothingButAChildOfTheParentNamedIsSignalled) {
  Canary canary;
  ASSERT_GT(canary.Pid(), 0);
  ASSERT_GT(canary.Grandchild(), 0);
  struct Case {
    const char* what;
    pid_t pid;
    pid_t parent;
    std::string reason;  // a part of it
  };
  const pid_t self = getpid();
  const std::vector<Case> refused = {
      {"pid 0", 0, self, "the caller's process group"},
      {"pid -1", -1, self, "every process the caller may signal"},
      {"a process group", -canary.Grandchild(), self, "a process group"},
      {"a child's child", canary.Grandchild(), self, "it is not the child of"},
      {"the test's own parent", getppid(), self, "it is not the child of"},
      {"a child already waited for", AReapedChild(), self, "no signal to process"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const std::string why = pty::SignalChild(c.pid, kProbe, c.parent);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(Pending(canary.Pid()), 0u);
    EXPECT_EQ(Pending(canary.Grandchild()), 0u);
  }
  // The same child's child, its parent named (as a tmux pane's shell is), and the test's child.
  EXPECT_EQ(pty::SignalChild(canary.Grandchild(), kProbe, canary.Pid()), "");
  EXPECT_EQ(Pending(canary.Grandchild()), kProbeBit);
  EXPECT_EQ(Pending(canary.Pid()), 0u);
  EXPECT_EQ(pty::SignalChild(canary.Pid(), kProbe), "");
  EXPECT_EQ(Pending(canary.Pid()), kProbeBit);
}

TEST(LauncherTest, AnExecThatFailsIsSaidAndLeavesNoChild) {
  pty::Launch launch;
  launch.command = {"/nonexistent/lexdrill"};
  launch.input = pty::Stream::Closed();
  launch.output = pty::Stream::Closed();
  launch.error = pty::Stream::Closed();
  const pty::Started started = pty::Start(pty::Terminal{}, launch);
  EXPECT_EQ(started.pid, -1);
  EXPECT_EQ(started.error, "cannot start /nonexistent/lexdrill: No such file or directory");
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

using VanishedDrillTest = NeedsATerminal;

// After the drill has ended, asking for it finds nothing, and a signal meant for it goes nowhere.
TEST_F(VanishedDrillTest, ASignalForADrillThatHasEndedIsRefusedAndGoesNowhere) {
  Canary canary;
  ASSERT_GT(canary.Grandchild(), 0);
  TmuxSession tmux(BinaryPath("lexdrill") + " --version > /dev/null");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.ProgramPid(), -1);
  const std::string why = tmux.SignalProgram(kProbe);
  EXPECT_NE(why.find("no drill runs in the session"), std::string::npos) << why;
  EXPECT_EQ(Pending(canary.Pid()), 0u);
  EXPECT_EQ(Pending(canary.Grandchild()), 0u);
}

}  // namespace
}  // namespace lexdrill::e2e
