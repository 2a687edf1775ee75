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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/pty_process.h"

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
  const winsize size{pty::kTerminalRows, pty::kTerminalColumns, 0, 0};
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

std::string BinaryPath(const std::string& name) {
  if (const char* directory = std::getenv("LEXDRILL_BINARY_DIR")) {
    return std::string(directory) + "/" + name;
  }
  const std::string path = LEXDRILL_BINARY;
  return path.substr(0, path.rfind('/') + 1) + name;
}

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(LEXDRILL_FIXTURES) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("missing fixture " + name);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

namespace {

// A program started by Spawn: what the test holds of it.
struct Running {
  pid_t pid = -1;
  std::chrono::steady_clock::time_point started;
  int inputFd = -1;    // File input: the test's own descriptor of the file
  int feed = -1;       // Pipe input: the writing end
  int output = -1;     // the reading end of standard output's pipe (-1 when not a pipe)
  int errors = -1;     // the reading end of standard error's pipe
  int master = -1;     // the pseudo-terminal, when there is one
  int heldSlave = -1;  // its other side, held open here
};

// Starts the program in a new session with its standard streams as the options ask.
Running Spawn(const RunOptions& options) {
  Running running;
  int feedPipe[2] = {-1, -1};
  if (options.inputKind == InputKind::File) {
    running.inputFd = options.inputPath.empty()
                          ? TempFileWith(options.input)
                          : open(options.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (running.inputFd < 0) throw std::runtime_error("cannot open " + options.inputPath);
  }
  if (options.inputKind == InputKind::Pipe && pipe2(feedPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  // The runner's words, then the binary.
  std::vector<std::string> words;
  if (const char* runner = std::getenv("LEXDRILL_RUNNER")) {
    std::istringstream split(runner);
    for (std::string word; split >> word;)
      words.push_back(word);
  }
  words.push_back(options.binary);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // The terminal, held open on both sides here, so that its master never finds it hung up
  // while the program's last bytes are still on the way.
  const bool withTerminal =
      options.controllingTerminal || options.outputKind == OutputKind::Terminal;
  // A terminal is an xterm unless the test names its type.
  std::vector<std::string> environment = options.environment;
  const bool namesTerm =
      std::any_of(environment.begin(), environment.end(),
                  [](const std::string& entry) { return entry.rfind("TERM=", 0) == 0; });
  if (withTerminal && !namesTerm) environment.push_back("TERM=xterm");
  std::vector<char*> envp;
  for (const std::string& entry : environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::string slaveName;
  if (withTerminal) {
    running.master = OpenTerminal(slaveName);
    running.heldSlave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }

  std::fflush(nullptr);
  running.started = std::chrono::steady_clock::now();
  running.pid = fork();
  if (running.pid < 0) throw std::runtime_error("fork failed");
  if (running.pid == 0) {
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
        dup2(running.inputFd, 0);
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
    dup2(errPipe[1], 2);
    // Signals as a shell would leave them.
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  close(outPipe[1]);
  close(errPipe[1]);
  running.output = outPipe[0];
  running.errors = errPipe[0];
  if (options.outputKind == OutputKind::BrokenPipe) {
    close(running.output);
    running.output = -1;
  }
  if (options.inputKind == InputKind::Pipe) {
    close(feedPipe[0]);
    running.feed = feedPipe[1];
  }
  return running;
}

// Reads what a pipe has into `into`, up to `limit` bytes in all; false once the pipe has ended
// (or the limit is reached).
bool Collect(int fd, std::string& into, std::size_t limit = std::string::npos) {
  char buffer[65536];
  const std::size_t room = limit - std::min(limit, into.size());
  const ssize_t n = read(fd, buffer, std::min(sizeof buffer, room));
  if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
  return n > 0 && into.size() < limit;
}

// Feeds the input (with its pause) and collects standard output, standard error and the
// terminal's bytes until both outputs are closed and the input fed, or the time runs out.
void Pump(const RunOptions& options, Running& running, RunResult& result) {
  std::size_t fed = 0;
  const auto deadline = running.started + options.timeout;
  std::chrono::steady_clock::time_point pauseEnd{};
  bool paused = false;
  while (running.output >= 0 || running.errors >= 0 || running.feed >= 0) {
    const auto now = std::chrono::steady_clock::now();
    if (running.feed >= 0 && !paused && fed >= options.pauseAfter) {
      paused = true;
      pauseEnd = now + options.pause;
    }
    const bool feeding = running.feed >= 0 && (!paused || now >= pauseEnd);
    pollfd fds[4];
    int count = 0;
    if (running.output >= 0) fds[count++] = {running.output, POLLIN, 0};
    if (running.errors >= 0) fds[count++] = {running.errors, POLLIN, 0};
    if (feeding) fds[count++] = {running.feed, POLLOUT, 0};
    if (running.master >= 0) fds[count++] = {running.master, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(running.pid, SIGKILL);
      break;
    }
    if (running.feed >= 0 && !feeding) {
      left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(pauseEnd - now));
    }
    if (poll(fds, count, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < count; ++i) {
      if (fds[i].fd == running.master && (fds[i].revents & POLLIN)) {
        ReadTerminal(running.master, result.terminal, std::chrono::milliseconds(0));
      }
      if (fds[i].fd == running.output && (fds[i].revents & (POLLIN | POLLHUP)) &&
          !Collect(running.output, result.output, options.outputTaken)) {
        close(running.output);
        running.output = -1;
      }
      if (fds[i].fd == running.errors && (fds[i].revents & (POLLIN | POLLHUP)) &&
          !Collect(running.errors, result.errors)) {
        close(running.errors);
        running.errors = -1;
      }
      if (fds[i].fd == running.feed && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
        // Up to the pause, while it is still to come.
        const std::size_t end = !paused && options.pauseAfter < options.input.size()
                                    ? options.pauseAfter
                                    : options.input.size();
        const ssize_t n =
            fed < end ? write(running.feed, options.input.data() + fed, end - fed) : 0;
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (n <= 0 || fed == options.input.size()) {
          close(running.feed);
          running.feed = -1;
        }
      }
    }
  }
  for (int* fd : {&running.output, &running.errors, &running.feed}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// Waits for the program's end (killing it at the deadline) and collects its status, its use
// of the machine, the terminal's last bytes and how far it read its input file.
void Reap(const RunOptions& options, Running& running, RunResult& result) {
  const auto deadline = running.started + options.timeout;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(running.pid, &status, WNOHANG, &usage);
    if (done == running.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(running.pid, SIGKILL);
      wait4(running.pid, &status, 0, &usage);
      break;
    }
    if (running.master >= 0) {
      ReadTerminal(running.master, result.terminal, std::chrono::milliseconds(2));
    } else {
      usleep(2000);
    }
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - running.started);
  result.maxResidentKiB = usage.ru_maxrss;
  result.minorFaults = usage.ru_minflt;
  if (running.master >= 0) {
    // The last bytes may still be on their way through the terminal.
    while (ReadTerminal(running.master, result.terminal, std::chrono::milliseconds(50))) {
    }
    close(running.heldSlave);
    close(running.master);
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // An end no test expects (a sanitizer's report, a crash): what the program said shows.
  const bool expected = result.exitCode == 0 || result.exitCode == 1 || result.exitCode == 255;
  if (!expected && !result.errors.empty()) {
    std::fprintf(stderr, "standard error of %s:\n%s", options.binary.c_str(),
                 result.errors.c_str());
  }
  if (running.inputFd >= 0) {
    result.inputConsumed = lseek(running.inputFd, 0, SEEK_CUR);
    close(running.inputFd);
  }
}

}  // namespace

RunResult RunProgram(const RunOptions& options) {
  RunResult result;
  Running running = Spawn(options);
  Pump(options, running, result);
  Reap(options, running, result);
  return result;
}

}  // namespace lexdrill::e2e
