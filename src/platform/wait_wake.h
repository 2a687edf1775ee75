// The wait for input that a signal handler ends. A handler that leaves work for the run (a
// redraw after a resize or a continue, a Break) wakes the wait: the read that waits, or the
// next one to begin, returns at once as interrupted instead of sleeping until the next byte.
// Without it a handler that came after the run last looked, and before its read began, would
// be seen only after the next key.
#pragma once

namespace lexdrill::platform {

// From a signal handler: the wait under way on a terminal or pipe (its descriptor is made
// non-blocking for the rest of that read), or the next one, ends. Async-signal-safe.
void WakeWaitFromSignal();

// From a signal handler that hands the terminal back: the waiting descriptor gets back the
// flags a wake changed, before the terminal is the shell's again. Async-signal-safe.
void EndWakeFromSignal();

// Around one read of fd that may wait: false when a wake is owed already (the read is not
// made); EndWait, called after it either way, says whether a wake ended the wait.
bool BeginWait(int fd);
bool EndWait();

}  // namespace lexdrill::platform
