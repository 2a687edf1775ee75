#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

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

// In the child, between fork and exec: the descriptor a stream leads to; -1 when it cannot be
// had, kNowhere for a closed stream.
constexpr int kNowhere = -2;
int StreamFd(const Stream& stream, int slave) {
  switch (stream.kind) {
    case Stream::Kind::Terminal:
      if (slave < 0) errno = ENOTTY;
      return slave;
    case Stream::Kind::File:
      return open(stream.path.c_str(), stream.flags, 0600);
    case Stream::Kind::Descriptor:
      return stream.descriptor;
    case Stream::Kind::Closed:
      break;
  }
  return kNowhere;
}

// In the child: the terminal, the standard streams, limits and signals, then the exec; false
// (errno says why) if any failed.
bool ExecInChild(const std::string& slaveName, const Launch& launch, const std::vector<char*>& argv,
                 const std::vector<char*>& envp, Clock::time_point* execAt) {
  const int slave = LeadSession(slaveName);
  if (!slaveName.empty()) {
    if (slave < 0) return false;
    termios raw{};
    if (launch.rawTerminal && tcgetattr(slave, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
    }
    if (launch.nonBlocking) fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  }
  const int fds[] = {StreamFd(launch.input, slave), StreamFd(launch.output, slave),
                     StreamFd(launch.error, slave)};
  for (int stream = 0; stream < 3; ++stream) {
    if (fds[stream] == -1) return false;
    if (fds[stream] >= 0 && dup2(fds[stream], stream) < 0) return false;
  }
  for (int stream = 0; stream < 3; ++stream) {
    if (fds[stream] == kNowhere) close(stream);
    if (fds[stream] > 2 && fds[stream] != slave) close(fds[stream]);
  }
  if (slave > 2) close(slave);
  AsAShellLeavesIt();
  if (launch.fileSizeLimit >= 0) {
    const rlimit fileSize{static_cast<rlim_t>(launch.fileSizeLimit),
                          static_cast<rlim_t>(launch.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &fileSize);
  }
  for (const int ignored : launch.ignoredSignals)
    signal(ignored, SIG_IGN);
  *execAt = Clock::now();
  execve(argv[0], argv.data(), envp.data());
  return false;
}

std::string ProcessName(pid_t pid) {
  return "process " + std::to_string(pid);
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
  if (launch.command.empty()) {
    started.error = "no command";
    return started;
  }
  // The pipe closes at exec (close-on-exec) and holds the errno of what failed otherwise.
  int execPipe[2];
  if (pipe2(execPipe, O_CLOEXEC) != 0) {
    started.error = std::string("pipe2: ") + std::strerror(errno);
    return started;
  }
  // The child takes the time right before its execve into memory shared with this process.
  void* shared = mmap(nullptr, sizeof(Clock::time_point), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    started.error = std::string("mmap: ") + std::strerror(errno);
    close(execPipe[0]);
    close(execPipe[1]);
    return started;
  }
  auto* execAt = static_cast<Clock::time_point*>(shared);
  const std::vector<char*> argv = PointersTo(launch.command);
  const std::vector<char*> envp = PointersTo(launch.environment);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(execPipe[0]);
    ExecInChild(terminal.slaveName, launch, argv, envp, execAt);
    const int failure = errno;
    (void)!write(execPipe[1], &failure, sizeof failure);
    _exit(127);
  }
  const int forkFailure = errno;
  close(execPipe[1]);
  int failure = 0;
  ssize_t got = 0;
  if (pid > 0) {
    do {
      got = read(execPipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
  }
  close(execPipe[0]);
  if (pid < 0) {
    started.error = std::string("fork: ") + std::strerror(forkFailure);
  } else if (got == 0) {
    started.pid = pid;
    started.execAt = *execAt;
  } else {
    started.error = "cannot start " + launch.command[0] + ": " +
                    (got == sizeof failure ? std::strerror(failure) : "the child said nothing");
    waitpid(pid, nullptr, 0);
  }
  munmap(shared, sizeof(Clock::time_point));
  return started;
}

int LeadSession(const std::string& slaveName) {
  setsid();
  // The first terminal a new session leader opens becomes its controlling terminal.
  return slaveName.empty() ? -1 : open(slaveName.c_str(), O_RDWR);
}

void AsAShellLeavesIt() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (int s = 1; s < NSIG; ++s)
    signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::string StatFields(pid_t pid) {
  // Read through the stream buffer, which takes a process gone mid-read as the end of the file.
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::ostringstream text;
  text << file.rdbuf();
  const std::string stat = text.str();
  // pid (comm) state ppid ...; comm may hold blanks and parentheses, so read after the last ')'.
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos ? std::string() : stat.substr(close + 1);
}

pid_t ParentOf(pid_t pid) {
  std::istringstream fields(StatFields(pid));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return fields ? parent : -1;
}

std::string SignalChild(pid_t pid, int signal, pid_t parent) {
  const std::string refused = "no signal to " + ProcessName(pid) + ": ";
  if (pid == 0) return refused + "that is the caller's process group";
  if (pid == -1) return refused + "that is every process the caller may signal";
  if (pid < 0) return refused + "that is a process group";
  // The handle holds on to this process: if its pid is taken by another one before the signal,
  // the signal finds it gone instead of going to the other.
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return refused + std::strerror(errno);
  std::string why;
  const pid_t itsParent = ParentOf(pid);
  if (itsParent != parent) {
    why = refused + "it is not the child of " + ProcessName(parent) + " but of " +
          ProcessName(itsParent);
  } else if (syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) != 0) {
    why = refused + std::strerror(errno);
  }
  close(handle);
  return why;
}

std::string SignalChild(pid_t pid, int signal) {
  return SignalChild(pid, signal, getpid());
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
