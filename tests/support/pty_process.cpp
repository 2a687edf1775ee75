/*
 * Opens a pseudo-terminal, starts a program on its far side and moves bytes to and from it.
 * OpenTerminal yields the master and the slave's name; Start forks, and the child opens the slave
 * by that name, sets up its streams, limits and signals, and execs. A pipe tells the parent
 * whether the exec happened, and a shared mapping brings back the child's clock. ReadSome and
 * WriteAll work on the master, which never blocks, so poll does their waiting. Closing the master
 * and reaping the child are left to the caller.
 */
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lexdrill::pty {
namespace {

// The pointers lead into the strings of words, which must outlive them unchanged; execve finds the
// end of the list by the null.
std::vector<char*> PointersTo(const std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (const std::string& word : words)
    pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: the descriptor a stream leads to.
int StreamFd(const Stream& stream, int slave) {
  if (stream.path.empty()) return slave;
  return open(stream.path.c_str(), stream.flags, 0600);
}

// In the child: the standard streams, limits and signals, then the exec; false if any failed.
bool ExecOnTerminal(const std::string& slaveName, const Launch& launch,
                    const std::vector<char*>& argv, const std::vector<char*>& envp,
                    Clock::time_point* execAt) {
  // A session of its own has no controlling terminal yet, which is what lets the open below
  // acquire one.
  setsid();
  // The first terminal a new session leader opens becomes its controlling terminal.
  const int slave = open(slaveName.c_str(), O_RDWR);
  if (slave < 0) return false;
  // The flag belongs to the open file, so the dup2 copies of slave share it; a stream opened from
  // a path does not.
  if (launch.nonBlocking) fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  const int in = StreamFd(launch.input, slave);
  const int out = StreamFd(launch.output, slave);
  const int err = StreamFd(launch.error, slave);
  if (in < 0 || out < 0 || err < 0) return false;
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) return false;
  // Streams on the terminal share slave's number, so a repeated close just fails with EBADF.
  for (const int fd : {slave, in, out, err}) {
    if (fd > 2) close(fd);
  }
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (launch.fileSizeLimit >= 0) {
    const rlimit fileSize{static_cast<rlim_t>(launch.fileSizeLimit),
                          static_cast<rlim_t>(launch.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &fileSize);
  }
  // An exec resets handlers but keeps ignored signals ignored, so those inherited from the parent
  // are reset here, before the requested ones are set.
  for (int s = 1; s < NSIG; ++s)
    signal(s, SIG_DFL);
  for (const int ignored : launch.ignoredSignals)
    signal(ignored, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  *execAt = Clock::now();
  execve(argv[0], argv.data(), envp.data());
  return false;
}

}  // namespace

Terminal OpenTerminal(int rows, int columns) {
  Terminal terminal;
  // Without O_CLOEXEC the program would hold the master of its own terminal open.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return terminal;
  const char* name = nullptr;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || (name = ptsname(master)) == nullptr) {
    close(master);
    return terminal;
  }
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  terminal.master = master;
  terminal.slaveName = name;
  return terminal;
}

Started Start(const Terminal& terminal, const Launch& launch) {
  Started started;
  if (launch.command.empty()) return started;
  // The pipe closes at exec (close-on-exec) and holds a byte when the exec failed.
  int execPipe[2];
  if (pipe2(execPipe, O_CLOEXEC) != 0) return started;
  // The child takes the time right before its execve into memory shared with this process.
  void* shared = mmap(nullptr, sizeof(Clock::time_point), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    close(execPipe[0]);
    close(execPipe[1]);
    return started;
  }
  auto* execAt = static_cast<Clock::time_point*>(shared);
  // Built before the fork, so that the child need not allocate, which can deadlock if another
  // thread held the allocator's lock.
  const std::vector<char*> argv = PointersTo(launch.command);
  const std::vector<char*> envp = PointersTo(launch.environment);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(execPipe[0]);
    ExecOnTerminal(terminal.slaveName, launch, argv, envp, execAt);
    const char failed = 1;
    (void)!write(execPipe[1], &failed, 1);
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // The parent's write end must go first, or the read below would never see the end of the pipe.
  // It gets 0 bytes after a successful exec and 1 after a failed one.
  close(execPipe[1]);
  char failed = 0;
  ssize_t got = 0;
  if (pid > 0) {
    do {
      got = read(execPipe[0], &failed, 1);
    } while (got < 0 && errno == EINTR);
  }
  close(execPipe[0]);
  // got is also 0 when fork failed, hence the second test of pid.
  if (pid > 0 && got == 0) {
    started.pid = pid;
    started.execAt = *execAt;
  }
  munmap(shared, sizeof(Clock::time_point));
  return started;
}

Read ReadSome(int master, std::chrono::milliseconds wait, std::string& into) {
  Read result;
  pollfd ready{master, POLLIN, 0};
  // A timeout or a failed poll gives no bytes and no end. A hang-up makes poll return too, so the
  // read can report it.
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return result;
  char buffer[65536];
  const ssize_t got = read(master, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
    result.bytes = static_cast<std::size_t>(got);
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    result.ended = true;  // EIO: every descriptor of the program's side is closed
  }
  return result;
}

bool WriteAll(int master, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0 || errno == EAGAIN || errno == EINTR) {
      // The poll's result is not needed: the next write decides.
      pollfd ready{master, POLLOUT, 0};
      poll(&ready, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace lexdrill::pty
