// The signals whose default action ends a process, as the system lists them, less Ctrl+C,
// which the run keeps quiet, and SIGPIPE and SIGXFSZ, which it ignores; the crashes only in a
// build whose sanitizers do not report them instead. The run hands the terminal back before
// each of them ends it.
#pragma once

#include <signal.h>
#include <string.h>

#include <string>
#include <vector>

namespace lexdrill::testing {

inline std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGQUIT,   SIGTRAP,  SIGUSR1,      SIGUSR2, SIGALRM,
                              SIGTERM, SIGSTKFLT, SIGXCPU,  SIGVTALRM,    SIGPROF, SIGIO,
                              SIGPWR,  SIGSYS,    SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#if !defined(LEXDRILL_SANITIZED)
  for (const int crash : {SIGILL, SIGABRT, SIGBUS, SIGSEGV, SIGFPE})
    signals.push_back(crash);
#endif
  return signals;
}

// A signal's name without its SIG, or its number where it has none.
inline std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? name : std::to_string(signal);
}

}  // namespace lexdrill::testing
