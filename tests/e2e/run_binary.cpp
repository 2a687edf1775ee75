#include "run_binary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

pty::Stream LaunchStream(StreamKind kind, const std::string& path, bool output) {
  switch (kind) {
    case StreamKind::Terminal:
      return {};
    case StreamKind::File:
      return pty::Stream::File(path, output ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
    case StreamKind::Closed:
      return pty::Stream::Closed();
    case StreamKind::DevNull:
      return pty::Stream::File("/dev/null", O_RDWR);
    case StreamKind::DevFull:
      return pty::Stream::File("/dev/full", O_WRONLY);
    case StreamKind::DevTty:
      return pty::Stream::File("/dev/tty", O_RDWR);
    case StreamKind::Pipe:
    case StreamKind::BrokenPipe:
      break;
  }
  throw std::logic_error("a pipe is made by the run that reads or feeds it");
}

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

std::string RightAnswersTyped() {
  std::string keys = Fixture("all_right.in");
  std::erase(keys, '\n');
  return keys;
}

namespace {

// A program started by StartRun: what the test holds of it.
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

// A pipe whose ends close at exec; the child gets its end as a standard stream.
void MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// The runner's words (LEXDRILL_RUNNER), then the binary and its arguments.
std::vector<std::string> CommandOf(const RunOptions& options) {
  std::vector<std::string> words;
  if (const char* runner = std::getenv("LEXDRILL_RUNNER")) {
    std::istringstream split(runner);
    for (std::string word; split >> word;)
      words.push_back(word);
  }
  words.push_back(options.binary);
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  return words;
}

// Starts the program through the launcher, its standard streams as the options ask: the pipes
// and the input file are the test's own, passed on as descriptors.
Running StartRun(const RunOptions& options) {
  Running running;
  pty::Launch launch;
  launch.command = CommandOf(options);
  int feedPipe[2] = {-1, -1};
  if (options.inputKind == StreamKind::File) {
    running.inputFd = options.inputPath.empty()
                          ? TempFileWith(options.input)
                          : open(options.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (running.inputFd < 0) throw std::runtime_error("cannot open " + options.inputPath);
    launch.input = pty::Stream::Of(running.inputFd);
  } else if (options.inputKind == StreamKind::Pipe) {
    MakePipe(feedPipe);
    launch.input = pty::Stream::Of(feedPipe[0]);
  } else {
    launch.input = LaunchStream(options.inputKind);
  }
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  MakePipe(outPipe);
  MakePipe(errPipe);
  const bool outputPiped =
      options.outputKind == StreamKind::Pipe || options.outputKind == StreamKind::BrokenPipe;
  launch.output =
      outputPiped ? pty::Stream::Of(outPipe[1]) : LaunchStream(options.outputKind, {}, true);
  launch.error = pty::Stream::Of(errPipe[1]);

  // A terminal is an xterm unless the test names its type.
  const bool withTerminal =
      options.controllingTerminal || options.outputKind == StreamKind::Terminal;
  launch.environment = options.environment;
  const bool namesTerm =
      std::any_of(launch.environment.begin(), launch.environment.end(),
                  [](const std::string& entry) { return entry.rfind("TERM=", 0) == 0; });
  if (withTerminal && !namesTerm) launch.environment.push_back("TERM=xterm");
  // The terminal, held open on both sides here, so that its master never finds it hung up
  // while the program's last bytes are still on the way.
  pty::Terminal terminal;
  if (withTerminal) {
    terminal = pty::OpenTerminal(pty::kTerminalRows, pty::kTerminalColumns);
    if (terminal.master < 0) throw std::runtime_error("no pseudo-terminal");
    running.master = terminal.master;
    running.heldSlave = open(terminal.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    launch.rawTerminal = true;
  }

  running.started = std::chrono::steady_clock::now();
  const pty::Started started = pty::Start(terminal, launch);
  if (started.pid < 0) throw std::runtime_error(started.error);
  running.pid = started.pid;

  close(outPipe[1]);
  close(errPipe[1]);
  running.output = outPipe[0];
  running.errors = errPipe[0];
  if (options.outputKind == StreamKind::BrokenPipe) {
    close(running.output);
    running.output = -1;
  }
  if (options.inputKind == StreamKind::Pipe) {
    close(feedPipe[0]);
    running.feed = feedPipe[1];
  }
  return running;
}

// Ends a run that has outlived its time; only the test's own child is signalled.
void KillAtTheDeadline(const Running& running, RunResult& result) {
  result.timedOut = true;
  const std::string refused = pty::SignalChild(running.pid, SIGKILL);
  if (!refused.empty()) ADD_FAILURE() << refused;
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
      KillAtTheDeadline(running, result);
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
      KillAtTheDeadline(running, result);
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
  Running running = StartRun(options);
  Pump(options, running, result);
  Reap(options, running, result);
  return result;
}

}  // namespace lexdrill::e2e
