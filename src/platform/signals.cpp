#include "platform/signals.h"

#include <errno.h>
#include <signal.h>

#include "platform/terminal.h"
#include "platform/undo_list.h"

namespace lexdrill::platform {
namespace {

volatile sig_atomic_t resizedFlag = 0;
volatile sig_atomic_t continuedFlag = 0;

// Signals that end the program once the terminal is handed back.
constexpr int kEndingSignals[] = {
    SIGTERM,
    SIGHUP,
    SIGQUIT,
#if !defined(LEXDRILL_SANITIZED)
    // Crashes too; the sanitizers report these themselves in a sanitized build.
    SIGSEGV,
    SIGBUS,
    SIGILL,
    SIGABRT,
    SIGFPE,
#endif
};
constexpr int kGuardedCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]) + 3;
struct sigaction previous[kGuardedCount];
struct sigaction previousInterrupt;
struct sigaction previousPipe;

void Unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEndingSignal(int signal) {
  RunUndoFromSignal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  Unblock(signal);
  raise(signal);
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
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  ReapplyTerminalModesFromSignal();
  continuedFlag = 1;
  errno = savedErrno;
}

void OnResize(int) {
  resizedFlag = 1;
}

void OnInterrupt(int) {}

void Install(int signal, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, old);
}

}  // namespace

void InstallQuietInterrupt() {
  Install(SIGINT, OnInterrupt, SA_RESTART, &previousInterrupt);
  Install(SIGPIPE, SIG_IGN, 0, &previousPipe);
  RegisterUndo({[] {
                  sigaction(SIGINT, &previousInterrupt, nullptr);
                  sigaction(SIGPIPE, &previousPipe, nullptr);
                },
                nullptr});
}

void InstallTerminalGuards() {
  resizedFlag = 0;
  continuedFlag = 0;
  int at = 0;
  for (int signal : kEndingSignals)
    Install(signal, OnEndingSignal, SA_RESETHAND, &previous[at++]);
  // Without SA_RESTART: a wait in progress returns, so that the frame is drawn again.
  Install(SIGTSTP, OnStop, 0, &previous[at++]);
  Install(SIGCONT, OnContinue, 0, &previous[at++]);
  Install(SIGWINCH, OnResize, 0, &previous[at++]);
  RegisterUndo({[] {
                  int back = 0;
                  for (int signal : kEndingSignals)
                    sigaction(signal, &previous[back++], nullptr);
                  sigaction(SIGTSTP, &previous[back++], nullptr);
                  sigaction(SIGCONT, &previous[back++], nullptr);
                  sigaction(SIGWINCH, &previous[back++], nullptr);
                },
                nullptr});
}

SignalEvents TakeSignalEvents() {
  SignalEvents events;
  if (resizedFlag != 0) {
    resizedFlag = 0;
    events.resized = true;
  }
  if (continuedFlag != 0) {
    continuedFlag = 0;
    events.continued = true;
  }
  return events;
}

}  // namespace lexdrill::platform
