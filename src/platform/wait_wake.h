// The wait for input that a signal handler ends. A handler that leaves work for the run (a
// redraw after a resize or a continue, a Break) wakes the wait: the wait under way, or the next
// one to begin, returns at once instead of sleeping until the next byte. Without it a handler
// that came after the run last looked, and before its wait began, would be seen only after the
// next key.
//
// The wake is a byte in a pipe of the run's own, which every wait watches beside its
// descriptor: nothing of the descriptor's open file, which the shell and every job on the
// terminal share, changes while the run waits.
#pragma once

#include <cstdint>

namespace lexdrill::platform {

// Before a handler that wakes is installed: the pipe made, once for the process (again in a
// child process, whose pipe would otherwise be its parent's), and any wake left from before
// taken.
void SetUpWake();

// From a signal handler: the wait under way, or the next one, ends. Async-signal-safe.
void WakeWaitFromSignal();

enum class WaitEnd : std::uint8_t {
  Ready,     // fd has bytes, or its end: a read of it returns at once
  HungUp,    // fd's other side is gone; what it still has is read first
  TimedOut,  // the time given passed
  Woken,     // a signal handler's wake, or a signal that cut the wait short
  Failed,    // fd cannot be waited on
};

// Waits until fd can be read, timeoutMs pass (-1: no limit) or a wake comes.
WaitEnd WaitForInput(int fd, int timeoutMs);

}  // namespace lexdrill::platform
