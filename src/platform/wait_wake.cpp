#include "platform/wait_wake.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/signal_shared.h"
#include "platform/system_calls.h"

namespace lexdrill::platform {
namespace {

// The pipe's ends (-1: none yet), and the process that made them.
SignalShared<int> wakeReadFd{-1};
SignalShared<int> wakeWriteFd{-1};
pid_t wakeOwner = 0;

// A descriptor above the three standard ones: a closed standard stream stays closed.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  const int above = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return above;
}

// The wakes so far are taken: the pipe is emptied.
void TakeWakes() {
  char bytes[64];
  const int fd = wakeReadFd.Load();
  if (fd < 0) return;
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void SetUpWake() {
  if (wakeReadFd.Load() >= 0 && wakeOwner == getpid()) {
    TakeWakes();
    return;
  }
  // The write end goes first: a handler that comes between finds no pipe, or a whole one.
  if (wakeWriteFd.Load() >= 0) {
    close(wakeWriteFd.Exchange(-1));
    close(wakeReadFd.Exchange(-1));
  }
  int ends[2] = {-1, -1};
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  ends[0] = AboveStandard(ends[0]);
  ends[1] = AboveStandard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    for (const int fd : ends) {
      if (fd >= 0) close(fd);
    }
    return;
  }
  wakeOwner = getpid();
  wakeReadFd.Store(ends[0]);
  wakeWriteFd.Store(ends[1]);
}

void WakeWaitFromSignal() {
  const int fd = wakeWriteFd.Load();
  if (fd < 0) return;
  const char wake = 0;
  // A full pipe wakes the next wait already.
  const int savedErrno = errno;
  (void)!write(fd, &wake, 1);
  errno = savedErrno;
}

WaitEnd WaitForInput(int fd, int timeoutMs) {
  const int wakeFd = wakeReadFd.Load();
  pollfd ready[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int polled = SystemPoll(ready, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (polled < 0) return errno == EINTR ? WaitEnd::Woken : WaitEnd::Failed;
  if (polled == 0) return WaitEnd::TimedOut;
  if (wakeFd >= 0 && ready[1].revents != 0) {
    TakeWakes();
    return WaitEnd::Woken;
  }
  if ((ready[0].revents & POLLNVAL) != 0) return WaitEnd::Failed;
  if ((ready[0].revents & (POLLHUP | POLLERR)) != 0) return WaitEnd::HungUp;
  return WaitEnd::Ready;
}

}  // namespace lexdrill::platform
