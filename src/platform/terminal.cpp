#include "platform/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/undo_list.h"

namespace lexdrill::platform {
namespace {

// One terminal whose settings the run changed, however many descriptors lead to it.
struct ChangedTerminal {
  int fd = -1;
  unsigned long device = 0;
  termios original{};   // as found at start
  termios beforeRaw{};  // as it was when raw mode went on
  termios applied{};    // what the run has set, put back after a continue
  bool breakWasOn = false;
};

constexpr int kMaxTerminals = 2;
ChangedTerminal terminals[kMaxTerminals];
int terminalCount = 0;
int keyboardIndex = -1;   // the terminal whose Break setting was switched off
int rawIndex = -1;        // the keyboard in raw mode
int noEchoIndex = -1;     // the screen terminal that is only drawn on
int changesHeld = 0;      // changes whose undo has not run yet
CookedInput cookedInput;  // what waited when raw mode went on, until the keyboard takes it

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
  for (int i = 0; i < terminalCount; ++i) {
    if (terminals[i].device == *device) return &terminals[i];
  }
  if (terminalCount == kMaxTerminals) return nullptr;
  ChangedTerminal& fresh = terminals[terminalCount];
  if (tcgetattr(fd, &fresh.original) != 0) return nullptr;
  fresh.fd = fd;
  fresh.device = *device;
  fresh.applied = fresh.original;
  ++terminalCount;
  return &fresh;
}

void Apply(ChangedTerminal& terminal, const termios& settings) {
  terminal.applied = settings;
  tcsetattr(terminal.fd, TCSANOW, &settings);
}

// Every changed terminal back as it was found, the last recorded first; async-signal-safe.
void RestoreOriginalsFromSignal() {
  for (int i = terminalCount - 1; i >= 0; --i) {
    tcsetattr(terminals[i].fd, TCSANOW, &terminals[i].original);
  }
}

// Once every change has been taken back the records are forgotten, so that a later run in the
// same process records the terminals afresh.
void ChangeUndone() {
  if (--changesHeld > 0) return;
  terminalCount = 0;
  keyboardIndex = rawIndex = noEchoIndex = -1;
  cookedInput = {};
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

void SwitchOffBreak(int keyboardFd) {
  ChangedTerminal* terminal = Record(keyboardFd);
  if (terminal == nullptr) return;
  termios settings = terminal->applied;
  terminal->breakWasOn = (settings.c_lflag & ISIG) != 0;
  settings.c_lflag &= ~ISIG;
  Apply(*terminal, settings);
  keyboardIndex = static_cast<int>(terminal - terminals);
  ++changesHeld;
  RegisterUndo({[] {
                  // Only the signal-key setting goes back, as saved.
                  ChangedTerminal& keyboard = terminals[keyboardIndex];
                  termios now{};
                  if (tcgetattr(keyboard.fd, &now) == 0) {
                    if (keyboard.breakWasOn) now.c_lflag |= ISIG;
                    tcsetattr(keyboard.fd, TCSANOW, &now);
                  }
                  ChangeUndone();
                },
                RestoreOriginalsFromSignal});
}

void SetRawKeyboard(int keyboardFd) {
  ChangedTerminal* terminal = Record(keyboardFd);
  if (terminal == nullptr) return;
  terminal->beforeRaw = terminal->applied;
  termios settings = terminal->applied;
  settings.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK | BRKINT);
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  Apply(*terminal, settings);
  int waiting = 0;
  if (ioctl(keyboardFd, FIONREAD, &waiting) != 0) waiting = 0;
  cookedInput = {static_cast<std::size_t>(waiting > 0 ? waiting : 0),
                 (terminal->beforeRaw.c_iflag & ICRNL) != 0};
  rawIndex = static_cast<int>(terminal - terminals);
  ++changesHeld;
  RegisterUndo({[] {
                  ChangedTerminal& keyboard = terminals[rawIndex];
                  tcsetattr(keyboard.fd, TCSANOW, &keyboard.beforeRaw);
                  ChangeUndone();
                },
                RestoreOriginalsFromSignal});
}

void SetNoEcho(int screenFd) {
  ChangedTerminal* terminal = Record(screenFd);
  if (terminal == nullptr) return;
  terminal->beforeRaw = terminal->applied;
  termios settings = terminal->applied;
  settings.c_lflag &= ~(ECHO | ECHONL);
  Apply(*terminal, settings);
  noEchoIndex = static_cast<int>(terminal - terminals);
  ++changesHeld;
  RegisterUndo({[] {
                  ChangedTerminal& screen = terminals[noEchoIndex];
                  tcsetattr(screen.fd, TCSANOW, &screen.beforeRaw);
                  ChangeUndone();
                },
                RestoreOriginalsFromSignal});
}

CookedInput TakeCookedInput() {
  const CookedInput taken = cookedInput;
  cookedInput = {};
  return taken;
}

void ReapplyTerminalModesFromSignal() {
  for (int i = 0; i < terminalCount; ++i) {
    // A job continued in the background must not touch the terminal (it would stop again).
    if (tcgetpgrp(terminals[i].fd) != getpgrp()) continue;
    tcsetattr(terminals[i].fd, TCSANOW, &terminals[i].applied);
  }
}

void DiscardTerminalInput(int fd) {
  tcflush(fd, TCIFLUSH);
}

}  // namespace lexdrill::platform
