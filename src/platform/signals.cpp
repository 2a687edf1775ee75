#include "platform/signals.h"

#include <errno.h>
#include <signal.h>

#include "platform/signal_shared.h"
#include "platform/terminal.h"
#include "platform/undo_list.h"
#include "platform/wait_wake.h"

namespace lexdrill::platform {
namespace {

SignalShared<bool> resized;
SignalShared<bool> interrupted;
SignalShared<bool> continued;
SignalShared<int> continueCount;  // continues so far, for StopForTerminal

// The signals whose default action ends the process, each caught so that the terminal is
// handed back first; the process then ends with the signal's own status. The real-time signals
// SIGRTMIN..SIGRTMAX end it too. Not here: SIGINT (quiet for the whole run), SIGPIPE and
// SIGXFSZ (ignored: the write fails instead) and SIGKILL (cannot be caught). SIGFPE is a
// crash: the arithmetic reports its faults as results, never as a signal.
struct EndingSignal {
  int number;
  bool crash;  // raised by a fault of the program itself
};
constexpr EndingSignal kEndingSignals[] = {
    {SIGHUP, false},  {SIGQUIT, false}, {SIGTRAP, false},   {SIGUSR1, false}, {SIGUSR2, false},
    {SIGALRM, false}, {SIGTERM, false}, {SIGSTKFLT, false}, {SIGXCPU, false}, {SIGVTALRM, false},
    {SIGPROF, false}, {SIGIO, false},   {SIGPWR, false},    {SIGSYS, false},  {SIGILL, true},
    {SIGABRT, true},  {SIGBUS, true},   {SIGSEGV, true},    {SIGFPE, true},
};

#if defined(LEXDRILL_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Every ending signal the run catches: a sanitized build leaves crashes to the sanitizers,
// which report them.
template <class Fn>
void ForEachEndingSignal(Fn fn) {
  for (const EndingSignal& signal : kEndingSignals) {
    if (!signal.crash || !kSanitized) fn(signal.number);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    fn(signal);
}

// The dispositions found at start-up, by signal number.
struct sigaction previous[NSIG];
struct sigaction previousPipe;
struct sigaction previousFileSize;

void Unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Hands the terminal back, then raises the signal again under the disposition found at
// start-up: after an exec that is the default, which ends the process with the signal's own
// status. (A build that runs the program in process, the whole-program fuzz target, finds its
// own handlers there, and they get the signal.)
void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  RunUndoFromSignal();
  sigaction(signal, &previous[signal], nullptr);
  Unblock(signal);
  raise(signal);
  errno = savedErrno;
}

void OnStop(int) {
  const int savedErrno = errno;
  RunUndoFromSignal();
  struct sigaction ours {};
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGTSTP, &fallback, &ours);
  Unblock(SIGTSTP);
  raise(SIGTSTP);  // the program stops here until it is continued
  sigaction(SIGTSTP, &ours, nullptr);
  // Continued, or never stopped at all: an orphaned process group (started by tmux, ssh or
  // setsid) has its stop discarded and runs on. Either way the terminal is taken back, the
  // settings now and the whole frame at the next wait.
  ForegroundMayHaveChanged();
  ReapplyTerminalModesFromSignal();
  continued.Store(true);
  WakeWaitFromSignal();
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  ForegroundMayHaveChanged();
  ReapplyTerminalModesFromSignal();
  continued.Store(true);
  continueCount.Store(continueCount.Load() + 1);
  WakeWaitFromSignal();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  resized.Store(true);
  WakeWaitFromSignal();
  errno = savedErrno;
}

void OnInterrupt(int) {}

void OnBreakingInterrupt(int) {
  const int savedErrno = errno;
  interrupted.Store(true);
  WakeWaitFromSignal();
  errno = savedErrno;
}

// The signals whose handlers wake a wait or take the terminal again: held back while the
// terminal is handed back from a handler, so that none takes it again behind the hand-back.
void AddWakingSignals(sigset_t& set) {
  for (const int signal : {SIGCONT, SIGWINCH, SIGINT})
    sigaddset(&set, signal);
}

void Install(int signal, void (*handler)(int), int flags, struct sigaction* old,
             const sigset_t* mask = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  if (mask != nullptr) {
    action.sa_mask = *mask;
  } else {
    sigemptyset(&action.sa_mask);
  }
  sigaction(signal, &action, old);
}

}  // namespace

void InstallQuietInterrupt() {
  // For the rest of the run, up to the exit itself: the clean-up never puts the old handler
  // back, so a Ctrl+C during it cannot end the process by the signal.
  Install(SIGINT, OnInterrupt, SA_RESTART, nullptr);
  Install(SIGPIPE, SIG_IGN, 0, &previousPipe);
  // A write past the file-size limit fails with EFBIG instead.
  Install(SIGXFSZ, SIG_IGN, 0, &previousFileSize);
  RegisterUndo({[] {
                  sigaction(SIGPIPE, &previousPipe, nullptr);
                  sigaction(SIGXFSZ, &previousFileSize, nullptr);
                },
                nullptr});
}

void InterruptBreaksReads() {
  SetUpWake();
  interrupted.Store(false);
  // Without SA_RESTART: the read that waits returns.
  Install(SIGINT, OnBreakingInterrupt, 0, nullptr);
}

bool TakeInterrupt() {
  return interrupted.Exchange(false);
}

void InstallTerminalGuards() {
  SetUpWake();
  resized.Store(false);
  continued.Store(false);
  // While one ending signal or a stop hands the terminal back, the others, a stop and the
  // signals that wake a wait come after; they end, stop or change nothing that is still being
  // handed back. (Blocked while the program is stopped, an ending signal waits for the continue
  // as it would anyway: a stopped process takes no signal but SIGKILL.)
  sigset_t handingBack;
  sigemptyset(&handingBack);
  ForEachEndingSignal([&](int signal) { sigaddset(&handingBack, signal); });
  sigaddset(&handingBack, SIGTSTP);
  AddWakingSignals(handingBack);
  // Not SA_RESETHAND: the system would put the default back a moment before it blocks the
  // signals for the handler, and a second one in that moment would end the process with the
  // terminal still the run's. The handler puts the old disposition back itself.
  ForEachEndingSignal([&](int signal) {
    Install(signal, OnEndingSignal, 0, &previous[signal], &handingBack);
    // One ignored at start-up (nohup ignores SIGHUP) stays ignored.
    if (previous[signal].sa_handler == SIG_IGN) sigaction(signal, &previous[signal], nullptr);
  });
  // Without SA_RESTART: a wait in progress returns, so that the frame is drawn again. A stop
  // ignored at start-up stays ignored too.
  Install(SIGTSTP, OnStop, 0, &previous[SIGTSTP], &handingBack);
  if (previous[SIGTSTP].sa_handler == SIG_IGN) sigaction(SIGTSTP, &previous[SIGTSTP], nullptr);
  Install(SIGCONT, OnContinue, 0, &previous[SIGCONT]);
  Install(SIGWINCH, OnResize, 0, &previous[SIGWINCH]);
  RegisterUndo({[] {
                  ForEachEndingSignal(
                      [](int signal) { sigaction(signal, &previous[signal], nullptr); });
                  for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH})
                    sigaction(signal, &previous[signal], nullptr);
                },
                nullptr});
}

bool StopForTerminal() {
  const int before = continueCount.Load();
  kill(0, SIGTTIN);
  return continueCount.Load() != before;
}

SignalEvents TakeSignalEvents() {
  SignalEvents events;
  events.resized = resized.Exchange(false);
  events.continued = continued.Exchange(false);
  return events;
}

}  // namespace lexdrill::platform
