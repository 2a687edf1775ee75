#include "platform/wait_wake.h"

#include <fcntl.h>

#include <atomic>
#include <csignal>

namespace lexdrill::platform {
namespace {

// The descriptor a read is about to wait on, or waits on (-1: none); whether a wake came that
// no wait has ended for yet; the descriptor a wake made non-blocking, and its flags from before
// (-1: none has).
volatile sig_atomic_t waitingFd = -1;
volatile sig_atomic_t wakeOwed = 0;
volatile sig_atomic_t wokenFd = -1;
volatile sig_atomic_t flagsBeforeWake = -1;

// Puts back what a wake changed; true when there was one.
bool EndWake() {
  const int flags = flagsBeforeWake;
  if (flags < 0) return false;
  fcntl(wokenFd, F_SETFL, flags);
  flagsBeforeWake = -1;
  return true;
}

void Fence() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

void WakeWaitFromSignal() {
  wakeOwed = 1;
  const int fd = waitingFd;
  if (fd < 0 || flagsBeforeWake >= 0) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;  // a read of it waits for nothing
  // Kept before the change: an ending signal that comes between puts back what is there and
  // ends the process, so nothing is left changed.
  wokenFd = fd;
  flagsBeforeWake = flags;
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void EndWakeFromSignal() {
  EndWake();
}

// A wake that comes after waitingFd is set makes the descriptor non-blocking, so that the read
// returns at once; one that came before is owed, and the read is not made.
bool BeginWait(int fd) {
  waitingFd = fd;
  Fence();
  const bool owed = wakeOwed != 0;
  wakeOwed = 0;
  if (owed) waitingFd = -1;
  return !owed;
}

bool EndWait() {
  Fence();
  waitingFd = -1;
  Fence();
  const bool woken = EndWake();
  if (woken) wakeOwed = 0;
  return woken;
}

}  // namespace lexdrill::platform
