#include "platform/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "platform/system_calls.h"
#include "platform/undo_list.h"

namespace lexdrill::platform {
namespace {

// The changes the run makes to a terminal's settings.
constexpr int kBreakOff = 1;
constexpr int kRaw = 2;
constexpr int kNoEcho = 4;

// One terminal whose settings the run changes, however many descriptors lead to it. The
// settings are the run's only while it is in the terminal's foreground: they go on when the
// run takes the terminal (at start-up, or when it is in the foreground again after a stop) and
// come off when it hands the terminal back (at a stop, at the end). The signal handlers read
// the record, so what they read is published last.
struct ChangedTerminal {
  int fd = -1;
  unsigned long device = 0;
  volatile sig_atomic_t changes = 0;  // kBreakOff | kRaw | kNoEcho
  termios original{};                 // as the run first found it, once known
  volatile sig_atomic_t known = 0;
  volatile sig_atomic_t taken = 0;  // the run's settings are on the terminal
  bool rawTaken = false;            // raw mode was among them when last put on
};

constexpr int kMaxTerminals = 2;
ChangedTerminal terminals[kMaxTerminals];

volatile sig_atomic_t terminalCount = 0;
int keyboardIndex = -1;   // the terminal whose Break setting is switched off
int rawIndex = -1;        // the keyboard in raw mode
int noEchoIndex = -1;     // the screen terminal that is only drawn on
int changesHeld = 0;      // changes whose undo has not run yet
CookedInput cookedInput;  // what waited when raw mode went on, until the keyboard takes it

// The last answers to the foreground question, one per descriptor asked, each valid while no
// continue has come since.
volatile sig_atomic_t foregroundEpoch = 1;
struct ForegroundAnswer {
  int fd = -1;
  sig_atomic_t epoch = 0;
  bool foreground = false;
};
ForegroundAnswer foregroundAnswers[kMaxTerminals];

void Publish() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// The run's own process group, which never changes: asked once, when the first terminal is
// recorded.
volatile pid_t processGroup = 0;

// Async-signal-safe, as everything the handlers call here. A terminal that is not the
// controlling one (tcgetpgrp fails) has no job control over the run: it is the run's.
bool Foreground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == (processGroup != 0 ? processGroup : getpgrp());
}

// The terminal device behind a descriptor. A descriptor of /dev/tty has that file's own device
// number (5, 0) whichever terminal it leads to; the terminal itself says which it is.
std::optional<unsigned long> DeviceOf(int fd) {
  unsigned int device = 0;
  if (ioctl(fd, TIOCGDEV, &device) == 0) return device;
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return status.st_rdev;
}

ChangedTerminal* Record(int fd) {
  const std::optional<unsigned long> device = DeviceOf(fd);
  if (!device) return nullptr;
  processGroup = getpgrp();
  for (int i = 0; i < terminalCount; ++i) {
    if (terminals[i].device == *device) return &terminals[i];
  }
  if (terminalCount == kMaxTerminals) return nullptr;
  ChangedTerminal& fresh = terminals[terminalCount];
  fresh = ChangedTerminal{};
  fresh.fd = fd;
  fresh.device = *device;
  Publish();
  terminalCount = terminalCount + 1;
  return &fresh;
}

// The settings as found with the run's changes made.
termios WithChanges(const ChangedTerminal& terminal) {
  termios settings = terminal.original;
  const int changes = terminal.changes;
  if (changes & kBreakOff) settings.c_lflag &= ~ISIG;
  if (changes & kRaw) {
    // No echo, no line buffering, CR not turned into LF, no flow control keys.
    settings.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK | BRKINT);
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
  }
  if (changes & kNoEcho) settings.c_lflag &= ~(ECHO | ECHONL);
  return settings;
}

// Puts the run's settings on the terminal, when the run is in its foreground; from the
// background it waits for a later take. The first take learns the settings to give back.
void Take(ChangedTerminal& terminal) {
  if (!Foreground(terminal.fd)) return;
  if (terminal.known == 0) {
    if (tcgetattr(terminal.fd, &terminal.original) != 0) return;
    Publish();
    terminal.known = 1;
  }
  const bool rawBefore = terminal.taken != 0 && terminal.rawTaken;
  const termios settings = WithChanges(terminal);
  terminal.taken = 1;
  SystemSetTerminal(terminal.fd, TCSANOW, &settings);
  terminal.rawTaken = (terminal.changes & kRaw) != 0;
  if (terminal.rawTaken && !rawBefore) {
    // What waits now was typed while the terminal had its own settings.
    int waiting = 0;
    if (ioctl(terminal.fd, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
    cookedInput = {static_cast<std::size_t>(waiting), (terminal.original.c_iflag & ICRNL) != 0};
  }
}

// Every terminal back as the run found it, the last recorded first. A terminal whose
// foreground the run has lost is not touched: from the background the change would stop the
// process.
void RestoreTerminalsFromSignal() {
  for (int i = terminalCount - 1; i >= 0; --i) {
    ChangedTerminal& terminal = terminals[i];
    if (terminal.taken == 0 || !Foreground(terminal.fd)) continue;
    terminal.taken = 0;
    SystemSetTerminal(terminal.fd, TCSANOW, &terminal.original);
  }
}

// Adds a change, takes the terminal with it, and registers the change's undo.
void Change(ChangedTerminal& terminal, int change, int& index, void (*undo)()) {
  terminal.changes = terminal.changes | change;
  Take(terminal);
  index = static_cast<int>(&terminal - terminals);
  ++changesHeld;
  RegisterUndo({undo, RestoreTerminalsFromSignal});
}

// Once every change has been taken back the records are forgotten, so that a later run in the
// same process records the terminals afresh.
void ChangeUndone() {
  if (--changesHeld > 0) return;
  foregroundEpoch = foregroundEpoch + 1;
  terminalCount = 0;
  keyboardIndex = rawIndex = noEchoIndex = -1;
  cookedInput = {};
}

// Takes one change back: the terminal gets the settings of the changes left, the last one
// gone it gets what the run found. A terminal the run does not hold now is left alone.
void Undo(int index, int change) {
  ChangedTerminal& terminal = terminals[index];
  terminal.changes = terminal.changes & ~change;
  if (terminal.taken != 0 && Foreground(terminal.fd)) {
    if (terminal.changes != 0) {
      Take(terminal);
    } else {
      terminal.taken = 0;
      SystemSetTerminal(terminal.fd, TCSANOW, &terminal.original);
    }
  }
  ChangeUndone();
}

}  // namespace

int OpenControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A closed standard stream stays closed: the terminal must not take its number and so
  // become standard input or output.
  if (fd < 0 || fd > 2) return fd;
  const int above = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return above;
}

std::optional<WindowSize> WindowSizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_row, size.ws_col};
}

bool SameTerminal(int a, int b) {
  const std::optional<unsigned long> first = DeviceOf(a);
  return first && first == DeviceOf(b);
}

bool InForeground(int fd) {
  const sig_atomic_t epoch = foregroundEpoch;
  ForegroundAnswer* slot = &foregroundAnswers[0];
  for (ForegroundAnswer& answer : foregroundAnswers) {
    if (answer.fd == fd) {
      if (answer.epoch == epoch) return answer.foreground;
      slot = &answer;
      break;
    }
    if (answer.fd < 0) slot = &answer;
  }
  *slot = {fd, epoch, Foreground(fd)};
  return slot->foreground;
}

void ForegroundMayHaveChanged() {
  foregroundEpoch = foregroundEpoch + 1;
}

bool LineFeedReturns(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  return (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
}

void SwitchOffBreak(int keyboardFd) {
  if (ChangedTerminal* terminal = Record(keyboardFd)) {
    Change(*terminal, kBreakOff, keyboardIndex, [] { Undo(keyboardIndex, kBreakOff); });
  }
}

void SetRawKeyboard(int keyboardFd) {
  if (ChangedTerminal* terminal = Record(keyboardFd)) {
    Change(*terminal, kRaw, rawIndex, [] { Undo(rawIndex, kRaw); });
  }
}

CookedInput TakeCookedInput() {
  const CookedInput taken = cookedInput;
  cookedInput = {};
  return taken;
}

void SetNoEcho(int screenFd) {
  if (ChangedTerminal* terminal = Record(screenFd)) {
    Change(*terminal, kNoEcho, noEchoIndex, [] { Undo(noEchoIndex, kNoEcho); });
  }
}

void TakeTerminals() {
  for (int i = 0; i < terminalCount; ++i) {
    if (terminals[i].changes != 0 && terminals[i].taken == 0) Take(terminals[i]);
  }
}

void ReapplyTerminalModesFromSignal() {
  for (int i = 0; i < terminalCount; ++i) {
    ChangedTerminal& terminal = terminals[i];
    // Only a terminal the run has taken before, and has in its foreground now: a job continued
    // in the background must not touch it (it would stop again). Whether the run still held it
    // does not count: after a stop no handler saw (SIGSTOP) the shell has set its own settings.
    if (terminal.changes == 0 || terminal.known == 0 || !Foreground(terminal.fd)) continue;
    const termios settings = WithChanges(terminal);
    terminal.taken = 1;
    SystemSetTerminal(terminal.fd, TCSANOW, &settings);
  }
}

void DiscardTerminalInput(int fd) {
  tcflush(fd, TCIFLUSH);
}

}  // namespace lexdrill::platform
