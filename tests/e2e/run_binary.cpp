#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lexdrill::e2e {
namespace {

int TempFileWith(const std::string& bytes) {
  char name[] = "/tmp/lexdrill-input-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("writing the input file failed");
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// A new pseudo-terminal of 80x25; its name goes to slaveName. The master does not block.
int OpenTerminal(std::string& slaveName) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  slaveName = ptsname(master);
  const winsize size{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return master;
}

// Everything the terminal has for us now, waiting up to `wait` for the first bytes; whether
// there was anything.
bool ReadTerminal(int master, std::string& into, std::chrono::milliseconds wait) {
  pollfd ready{master, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[65536];
  bool got = false;
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return got;
    into.append(buffer, static_cast<std::size_t>(n));
    got = true;
  }
}

}  // namespace

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(LEXDRILL_FIXTURES) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("missing fixture " + name);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

RunResult RunProgram(const RunOptions& options) {
  RunResult result;
  int inputFd = -1;
  int feedPipe[2] = {-1, -1};
  if (options.inputKind == InputKind::File) {
    inputFd = options.inputPath.empty() ? TempFileWith(options.input)
                                        : open(options.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (inputFd < 0) throw std::runtime_error("cannot open " + options.inputPath);
  }
  if (options.inputKind == InputKind::Pipe && pipe2(feedPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int outPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  std::vector<char*> argv{const_cast<char*>(options.binary.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& entry : options.environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // The terminal, held open on both sides here, so that its master never finds it hung up
  // while the program's last bytes are still on the way.
  const bool withTerminal =
      options.controllingTerminal || options.outputKind == OutputKind::Terminal;
  std::string slaveName;
  const int master = withTerminal ? OpenTerminal(slaveName) : -1;
  const int heldSlave = withTerminal ? open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal, unless the test asks for one
    if (withTerminal) {
      // The first terminal a new session opens becomes its controlling terminal.
      const int slave = open(slaveName.c_str(), O_RDWR);
      termios raw{};
      tcgetattr(slave, &raw);
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
      if (options.outputKind == OutputKind::Terminal) dup2(slave, 1);
      close(slave);
    }
    switch (options.inputKind) {
      case InputKind::File:
        dup2(inputFd, 0);
        break;
      case InputKind::Pipe:
        dup2(feedPipe[0], 0);
        break;
      case InputKind::Closed:
        close(0);
        break;
      case InputKind::DevNull:
        dup2(open("/dev/null", O_RDONLY), 0);
        break;
    }
    switch (options.outputKind) {
      case OutputKind::Pipe:
      case OutputKind::BrokenPipe:
        dup2(outPipe[1], 1);
        break;
      case OutputKind::Closed:
        close(1);
        break;
      case OutputKind::DevFull:
        dup2(open("/dev/full", O_WRONLY), 1);
        break;
      case OutputKind::Terminal:
        break;
    }
    // Signals as a shell would leave them.
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  close(outPipe[1]);
  if (options.outputKind == OutputKind::BrokenPipe) close(outPipe[0]);
  if (options.inputKind == InputKind::Pipe) {
    close(feedPipe[0]);
    // The whole input, then the end (the pipe buffer holds more than any test feeds at once;
    // larger inputs are written while the output is read below).
  }

  std::size_t fed = 0;
  const auto deadline = started + options.timeout;
  bool outputOpen = options.outputKind != OutputKind::BrokenPipe;
  std::chrono::steady_clock::time_point pauseEnd{};
  bool paused = false;
  while (outputOpen || (feedPipe[1] >= 0)) {
    const auto now = std::chrono::steady_clock::now();
    if (feedPipe[1] >= 0 && !paused && fed >= options.pauseAfter) {
      paused = true;
      pauseEnd = now + options.pause;
    }
    const bool feeding = feedPipe[1] >= 0 && (!paused || now >= pauseEnd);
    pollfd fds[3];
    int count = 0;
    if (outputOpen) fds[count++] = {outPipe[0], POLLIN, 0};
    if (feeding) fds[count++] = {feedPipe[1], POLLOUT, 0};
    if (master >= 0) fds[count++] = {master, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (feedPipe[1] >= 0 && !feeding) {
      left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(pauseEnd - now));
    }
    if (poll(fds, count, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < count; ++i) {
      if (fds[i].fd == master && (fds[i].revents & POLLIN)) {
        ReadTerminal(master, result.terminal, std::chrono::milliseconds(0));
      }
      if (fds[i].fd == outPipe[0] && (fds[i].revents & (POLLIN | POLLHUP))) {
        char buffer[65536];
        const ssize_t n = read(outPipe[0], buffer, sizeof buffer);
        if (n > 0) {
          result.output.append(buffer, static_cast<std::size_t>(n));
        } else {
          outputOpen = false;
        }
      }
      if (fds[i].fd == feedPipe[1] && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
        // Up to the pause, while it is still to come.
        const std::size_t end = !paused && options.pauseAfter < options.input.size()
                                    ? options.pauseAfter
                                    : options.input.size();
        const ssize_t n = fed < end ? write(feedPipe[1], options.input.data() + fed, end - fed) : 0;
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (n <= 0 || fed == options.input.size()) {
          close(feedPipe[1]);
          feedPipe[1] = -1;
        }
      }
    }
  }
  if (outputOpen || options.outputKind != OutputKind::BrokenPipe) close(outPipe[0]);
  if (feedPipe[1] >= 0) close(feedPipe[1]);

  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(child, SIGKILL);
      wait4(child, &status, 0, &usage);
      break;
    }
    if (master >= 0) {
      ReadTerminal(master, result.terminal, std::chrono::milliseconds(2));
    } else {
      usleep(2000);
    }
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  result.maxResidentKiB = usage.ru_maxrss;
  result.minorFaults = usage.ru_minflt;
  if (master >= 0) {
    // The last bytes may still be on their way through the terminal.
    while (ReadTerminal(master, result.terminal, std::chrono::milliseconds(50))) {
    }
    close(heldSlave);
    close(master);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (inputFd >= 0) {
    result.inputConsumed = lseek(inputFd, 0, SEEK_CUR);
    close(inputFd);
  }
  return result;
}

}  // namespace lexdrill::e2e
