#include "run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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
  if (options.inputKind == InputKind::File) inputFd = TempFileWith(options.input);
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

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setsid();  // no controlling terminal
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
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool outputOpen = options.outputKind != OutputKind::BrokenPipe;
  while (outputOpen || (feedPipe[1] >= 0)) {
    pollfd fds[2];
    int count = 0;
    if (outputOpen) fds[count++] = {outPipe[0], POLLIN, 0};
    if (feedPipe[1] >= 0) fds[count++] = {feedPipe[1], POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (poll(fds, count, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < count; ++i) {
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
        const ssize_t n =
            fed < options.input.size()
                ? write(feedPipe[1], options.input.data() + fed, options.input.size() - fed)
                : 0;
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
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    usleep(2000);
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
