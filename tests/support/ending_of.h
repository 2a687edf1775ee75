// How a piece of the program ends the process: run in a child process with the program's
// endings installed and standard output redirected, it gives what was written and the exit.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/errors.h"
#include "program/endings.h"

namespace lexdrill {

struct Ending {
  std::string output;
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
  bool returned = false;  // fn came back instead of ending the process
};

// Standard output goes to a file, or, with readerGone, to a pipe whose reader has closed it.
inline Ending EndingOf(const std::function<void()>& fn, bool readerGone = false) {
  constexpr int kReturned = 99;
  char name[] = "/tmp/lexdrill-report-XXXXXX";
  const int fd = mkstemp(name);
  unlink(name);
  int pipeFds[2] = {-1, -1};
  if (readerGone && pipe(pipeFds) == 0) close(pipeFds[0]);
  // The child's exit must not write out what this process buffered.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(readerGone ? pipeFds[1] : fd, 1);
    InstallEndings(kProgramEndings);
    fn();
    _exit(kReturned);
  }
  if (readerGone) close(pipeFds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  Ending ending;
  if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  if (ending.exitCode == kReturned) ending = Ending{{}, -1, 0, true};
  lseek(fd, 0, SEEK_SET);
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    ending.output.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return ending;
}

}  // namespace lexdrill
