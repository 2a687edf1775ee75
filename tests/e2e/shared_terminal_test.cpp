// The terminal is shared with the shell and every job on it: they use the same open file, whose
// flags each of them sees, and take turns at its settings. On a pseudo-terminal the test owns,
// another process (this one, through /proc) watches the flags of the drill's open file while
// signals wake its wait for a key; and the test plays the shell that puts its own settings on
// while the drill is stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "needs.h"
#include "pty_session.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using SharedTerminalTest = NeedsTheDrillOnATerminal;

// Reads the flags of a process's descriptor, as the kernel reports them, again and again until
// told to stop, counting how often O_NONBLOCK was among them.
class FlagWatch {
 public:
  FlagWatch(pid_t pid, int fd)
      : info_(open(("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd)).c_str(),
                   O_RDONLY | O_CLOEXEC)),
        watcher_([this] { Watch(); }) {}
  ~FlagWatch() {
    Stop();
    if (info_ >= 0) close(info_);
  }
  void Stop() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  long Samples() const { return samples_; }
  long NonBlocking() const { return nonBlocking_; }

 private:
  void Watch() {
    char text[512];
    while (!stop_ && info_ >= 0) {
      const ssize_t n = pread(info_, text, sizeof text - 1, 0);
      if (n <= 0) return;
      text[n] = '\0';
      const char* flags = std::strstr(text, "flags:");
      if (flags == nullptr) return;
      const long value = std::strtol(flags + 6, nullptr, 8);
      ++samples_;
      if ((value & O_NONBLOCK) != 0) ++nonBlocking_;
    }
  }
  int info_;
  std::atomic<bool> stop_{false};
  std::atomic<long> samples_{0};
  std::atomic<long> nonBlocking_{0};
  std::thread watcher_;
};

TEST_F(SharedTerminalTest, AResizeStormNeverMakesTheSharedOpenFileNonBlocking) {
  constexpr int kResizes = 400;
  PtySession pty;
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle == 3; },
                          "the drill to wait for keys"));
  FlagWatch watch(pty.Pid(), 0);
  // Each resize wakes the wait, and the whole frame is drawn again before the next wait.
  for (int i = 0; i < kResizes; ++i) {
    const std::size_t before = pty.Written().size();
    ASSERT_EQ(pty.Signal(SIGWINCH), "");
    ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel&) { return pty.Written().size() > before; },
                            "the frame after a resize"));
  }
  watch.Stop();
  EXPECT_GT(watch.Samples(), 0);
  EXPECT_EQ(watch.NonBlocking(), 0) << "of " << watch.Samples() << " samples";
  pty.Type("eighteen\r");
  EXPECT_TRUE(pty.WaitForRow(2, "JUEVES?"));
}

// A stop that gives the drill no chance to hand the terminal back (SIGSTOP): the shell puts its
// own settings on, and a line typed then waits with its Enter as LF. Continued, the drill takes
// it as start-up takes the lines typed before raw mode: the Enter is an Enter.
TEST_F(SharedTerminalTest, ALineTypedWhileStoppedEndsWithAnEnter) {
  PtySession pty;
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle == 3; },
                          "the drill to wait for keys"));
  pty.Type("eigh");
  ASSERT_TRUE(pty.ScreenShows("eigh"));
  ASSERT_EQ(pty.Signal(SIGSTOP), "");
  ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel&) { return ProcessState(pty.Pid()) == 'T'; },
                          "the drill to stop"));
  pty.PutSettingsBack();
  const std::size_t before = pty.Written().size();
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitFor(
      [&](const testing::VtModel&) {
        return pty.Written().find("teen\r\n", before) != std::string::npos;
      },
      "the terminal to echo the line"));
  ASSERT_EQ(pty.Signal(SIGCONT), "");
  EXPECT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  const PtyEnd end = pty.WaitForEnd();
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
}

}  // namespace
}  // namespace lexdrill::e2e
