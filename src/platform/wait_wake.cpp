#include "platform/wait_wake.h"

#include <fcntl.h>

#include "platform/signal_shared.h"

namespace lexdrill::platform {
namespace {

// The descriptor a read is about to wait on, or waits on (-1: none); whether a wake came that
// no wait has ended for yet; the descriptor a wake made non-blocking, and its flags from before
// (-1: none has).
SignalShared<int> waitingFd{-1};
SignalShared<bool> wakeOwed;
SignalShared<int> wokenFd{-1};
SignalShared<int> flagsBeforeWake{-1};

// Puts back what a wake changed; true when there was one.
bool EndWake() {
  const int flags = flagsBeforeWake.Load();
  if (flags < 0) return false;
  fcntl(wokenFd.Load(), F_SETFL, flags);
  flagsBeforeWake.Store(-1);
  return true;
}

}  // namespace

void WakeWaitFromSignal() {
  wakeOwed.Store(true);
  const int fd = waitingFd.Load();
  if (fd < 0 || flagsBeforeWake.Load() >= 0) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;  // a read of it waits for nothing
  // Kept before the change: an ending signal that comes between puts back what is there and
  // ends the process, so nothing is left changed.
  wokenFd.Store(fd);
  flagsBeforeWake.Store(flags);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void EndWakeFromSignal() {
  EndWake();
}

// A wake that comes after waitingFd is set makes the descriptor non-blocking, so that the read
// returns at once; one that came before is owed, and the read is not made. The descriptor is
// stored before the owed wake is looked at, and cleared before the wake's flags are: the order
// of the accesses is the program's.
bool BeginWait(int fd) {
  waitingFd.Store(fd);
  const bool owed = wakeOwed.Exchange(false);
  if (owed) waitingFd.Store(-1);
  return !owed;
}

bool EndWait() {
  waitingFd.Store(-1);
  const bool woken = EndWake();
  if (woken) wakeOwed.Store(false);
  return woken;
}

}  // namespace lexdrill::platform
