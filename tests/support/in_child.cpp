#include "support/in_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "support/pty_process.h"
#include "support/scripted_system_calls.h"

namespace lexdrill::testing {
namespace {

using Clock = std::chrono::steady_clock;

int saysFd = -1;
int masterFd = -1;

// In the child, before fn. The terminal has a slave only when the child runs on one.
void BecomeChild(const ChildOptions& options, const pty::Terminal& terminal) {
  pty::AsAShellLeavesIt();
  // A child that hangs ends by the alarm, before the parent would give up on it.
  alarm(static_cast<unsigned>(options.limit.count()));
  if (!options.newSession && !options.terminal) return;
  const int slave = pty::LeadSession(terminal.slaveName);
  if (!options.terminal) return;
  if (slave < 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0) _exit(126);
  if (slave > 1) close(slave);
  masterFd = terminal.master;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What the terminal has from the child, into the model; the answers it owes go back. False
// when it had nothing.
bool TakeOutput(int master, ChildEnd& end) {
  std::string got;
  pty::ReadSome(master, std::chrono::milliseconds(0), got);
  if (got.empty()) return false;
  end.output += got;
  Feed(end.terminal, got);
  if (!end.terminal.answers.empty()) {
    pty::WriteAll(master, end.terminal.answers);
    end.terminal.answers.clear();
  }
  return true;
}

// Waits for the child to close its end of what it says, taking its output meanwhile; false
// when the limit came first.
bool Follow(int says, int master, Clock::time_point limit, ChildEnd& end) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready[2] = {{says, POLLIN, 0}, {master, POLLIN, 0}};
    const int count = poll(ready, master >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (count < 0 && errno != EINTR) return false;
    if (master >= 0 && ready[1].revents != 0) TakeOutput(master, end);
    if (ready[0].revents == 0) continue;
    char buffer[512];
    const ssize_t n = read(says, buffer, sizeof buffer);
    if (n > 0) end.said.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR)) return true;
  }
}

}  // namespace

void ChildSays(std::string_view text) {
  pty::WriteAll(saysFd, text);
}

int ChildTerminalMaster() {
  return masterFd;
}

ChildEnd RunInChild(const std::function<void()>& fn, ChildOptions options) {
  ChildEnd end;
  pty::Terminal terminal;
  termios found{};
  if (options.terminal) {
    end.terminal = *options.terminal;
    terminal = pty::OpenTerminal(end.terminal.rows, end.terminal.columns);
    if (terminal.master < 0 || tcgetattr(terminal.master, &found) != 0) return end;
  }
  int says[2] = {-1, -1};
  if (pipe2(says, O_CLOEXEC) != 0) return end;
  std::fflush(nullptr);  // the child's own output starts empty
  const pid_t pid = fork();
  if (pid == 0) {
    close(says[0]);
    saysFd = says[1];
    ResetSystemCalls();  // none of the test's own
    BecomeChild(options, terminal);
    fn();
    _exit(0);
  }
  close(says[1]);
  if (pid > 0 && !Follow(says[0], terminal.master, Clock::now() + 2 * options.limit, end)) {
    // A hang-up ends it (SIGHUP to the session's leader), and closes its reads and writes.
    end.hungUp = true;
    close(terminal.master);
    terminal.master = -1;
  }
  close(says[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  }
  if (terminal.master >= 0) {
    while (TakeOutput(terminal.master, end)) {  // what the child wrote last
    }
    termios left{};
    end.settingsAsFound = tcgetattr(terminal.master, &left) == 0 && SameSettings(found, left);
    close(terminal.master);
  }
  return end;
}

}  // namespace lexdrill::testing
