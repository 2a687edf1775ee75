#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>

#include "platform/device_faults.h"
#include "platform/signal_shared.h"
#include "platform/system_calls.h"
#include "platform/undo_list.h"

namespace lexdrill::platform {
namespace {

// The changes the run makes to a terminal's settings.
constexpr int kBreakOff = 1;
constexpr int kRaw = 2;
constexpr int kNoEcho = 4;

// What each change clears. Raw mode: no echo, no line buffering, CR not turned into LF, no
// flow control keys; a read returns what is there and never waits (VMIN 0, VTIME 0): the wait
// is the poll before it (platform/wait_wake.h), and a read after it cannot hang when a signal
// handler took the bytes the poll saw. Settings read back are compared in these fields alone:
// a terminal need not give back every other bit as it was set (a pseudo-terminal keeps its own
// character size, say).
constexpr tcflag_t kBreakOffLocal = ISIG;
constexpr tcflag_t kRawInput =
    ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK | BRKINT;
constexpr tcflag_t kRawLocal = ECHO | ECHONL | ICANON | IEXTEN;
constexpr tcflag_t kNoEchoLocal = ECHO | ECHONL;
constexpr tcflag_t kLocalChanged = kBreakOffLocal | kRawLocal | kNoEchoLocal;

// A settings request is made at most this often before the terminal counts as refusing it.
constexpr int kSettingsAttempts = 8;

// Whether a request that fails is made again whatever it failed with (the hand-back: the
// terminal is the user's once the run ends, and is given back however it answers), or only
// while a signal cuts it short (the run's own settings: a terminal that refuses them otherwise
// ends the run).
enum class Retry : std::uint8_t { AfterASignal, AfterAnyFailure };

// One terminal whose settings the run changes, however many descriptors lead to it. The
// settings are the run's only while it is in the terminal's foreground: they go on when the
// run takes the terminal (at start-up, or when it is in the foreground again after a stop) and
// come off when it hands the terminal back (at a stop, at the end). The signal handlers read
// the record: its descriptor and device are published by the count of terminals, the settings
// found by originalKnown.
struct ChangedTerminal {
  int fd = -1;
  unsigned long device = 0;
  SignalShared<int> changes{0};  // kBreakOff | kRaw | kNoEcho
  termios original{};            // as the run first found it, once known
  SignalShared<bool> originalKnown;
  SignalShared<bool> runSettingsMayBeOn;  // a take began: the terminal is owed a hand-back
  SignalShared<bool> runSettingsHeld;     // they are on, as read back
  SignalShared<bool> refused;             // it would not take them: it is tried no more
};

constexpr int kMaxTerminals = 2;
ChangedTerminal terminals[kMaxTerminals];

SignalShared<int> terminalCount{0};
int breakOffTerminal = -1;  // the index of the keyboard, whose Break setting is switched off
int rawTerminal = -1;       // of the keyboard in raw mode
int noEchoTerminal = -1;    // of the screen terminal that is only drawn on
int changesNotUndone = 0;
// What waited when raw mode last went on, until the keyboard takes it: the count of bytes
// times two, plus one when an LF among them is an Enter; 0 for none. One value, so that a
// handler's take never mixes with the run's.
SignalShared<long> cookedInput{0};

// The last answers to the foreground question, one per descriptor asked, each valid while no
// continue has come since. Only the run's own code asks through them; a handler that
// continues the run moves the epoch on.
SignalShared<int> foregroundEpoch{1};
struct ForegroundAnswer {
  int fd = -1;
  int epoch = 0;
  bool foreground = false;
};
ForegroundAnswer foregroundAnswers[kMaxTerminals];

// The run's own process group, which never changes: asked once, when the first terminal is
// recorded.
SignalShared<pid_t> processGroup{0};

// Asks the terminal, async-signal-safe, as everything the handlers call here. A terminal that
// is not the controlling one (tcgetpgrp fails) has no job control over the run: it is the run's.
bool InForegroundNow(int fd) {
  const pid_t group = tcgetpgrp(fd);
  const pid_t own = processGroup.Load();
  return group < 0 || group == (own != 0 ? own : getpgrp());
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

// The record of the terminal fd leads to, made when it is the first change there; none when
// fd is no device or every record is in use.
ChangedTerminal* ChangedTerminalFor(int fd) {
  const std::optional<unsigned long> device = DeviceOf(fd);
  if (!device) return nullptr;
  processGroup.Store(getpgrp());
  const int count = terminalCount.Load();
  for (int i = 0; i < count; ++i) {
    if (terminals[i].device == *device) return &terminals[i];
  }
  if (count == kMaxTerminals) return nullptr;
  ChangedTerminal& fresh = terminals[count];
  fresh = ChangedTerminal{};
  fresh.fd = fd;
  fresh.device = *device;
  terminalCount.Store(count + 1);
  return &fresh;
}

// The settings as found with the run's changes made.
termios RunSettingsOf(const ChangedTerminal& terminal) {
  termios settings = terminal.original;
  const int changes = terminal.changes.Load();
  if (changes & kBreakOff) settings.c_lflag &= ~kBreakOffLocal;
  if (changes & kRaw) {
    settings.c_iflag &= ~kRawInput;
    settings.c_lflag &= ~kRawLocal;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
  }
  if (changes & kNoEcho) settings.c_lflag &= ~kNoEchoLocal;
  return settings;
}

// Whether two settings agree in the fields the run changes.
bool SameInFieldsChanged(const termios& a, const termios& b) {
  return (a.c_iflag & kRawInput) == (b.c_iflag & kRawInput) &&
         (a.c_lflag & kLocalChanged) == (b.c_lflag & kLocalChanged) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Whether the terminal has the settings wanted, in the fields the run changes.
// Async-signal-safe.
bool ReadsBackAs(int fd, const termios& wanted) {
  termios now{};
  return tcgetattr(fd, &now) == 0 && SameInFieldsChanged(now, wanted);
}

// What came of putting settings on a terminal.
enum class SettingsPut : std::uint8_t {
  Holding,         // the terminal has them, as read back
  LostForeground,  // the run is in the background now: nothing more was tried
  Refused,
};

// Puts settings on a terminal and reads them back: the request is made again while the
// terminal holds other settings than asked, or while it fails as retry allows, up to
// kSettingsAttempts times. error: what the last request failed with, 0 when it reported
// success. Once the run has lost the terminal's foreground nothing more is tried: a change from
// the background would stop the process. Async-signal-safe.
SettingsPut PutSettings(int fd, const termios& settings, Retry retry, int& error) {
  error = 0;
  for (int attempt = 0; attempt < kSettingsAttempts; ++attempt) {
    if (attempt > 0 && !InForegroundNow(fd)) return SettingsPut::LostForeground;
    const bool done = SystemSetTerminal(fd, TCSANOW, &settings) == 0;
    error = done ? 0 : errno;
    if (ReadsBackAs(fd, settings)) return SettingsPut::Holding;
    if (!done && error != EINTR && retry == Retry::AfterASignal) return SettingsPut::Refused;
  }
  return SettingsPut::Refused;
}

// The run's settings on the terminal. Where raw mode comes on with them, what waits now was
// typed in the settings the terminal had (its own, or the shell's after a stop): their count is
// kept for the keyboard, as at start-up. Async-signal-safe.
SettingsPut PutRunSettingsOn(ChangedTerminal& terminal, int& error) {
  const termios settings = RunSettingsOf(terminal);
  termios before{};
  const bool onBefore =
      tcgetattr(terminal.fd, &before) != 0 || SameInFieldsChanged(before, settings);
  const SettingsPut put = PutSettings(terminal.fd, settings, Retry::AfterASignal, error);
  if (put == SettingsPut::Holding && (terminal.changes.Load() & kRaw) != 0 && !onBefore) {
    int waiting = 0;
    if (ioctl(terminal.fd, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
    cookedInput.Store(static_cast<long>(waiting) * 2 + ((before.c_iflag & ICRNL) != 0 ? 1 : 0));
  }
  return put;
}

// The words for a terminal that will not take the run's settings, by what they were to be.
const char* RefusalOf(int changes) {
  if (changes & kRaw) return "cannot put the terminal in raw mode";
  if (changes & kBreakOff) return "cannot switch the terminal's signal keys off";
  return "cannot switch the terminal's echo off";
}

// The terminal will not take the run's settings: that is kept as a fault, and it is tried no
// more. False, for PutRunSettings to give.
bool KeepRefusal(ChangedTerminal& terminal, int error) {
  terminal.refused.Store(true);
  NoteSettingsRefused(terminal.fd, RefusalOf(terminal.changes.Load()), error);
  return false;
}

// Puts the run's settings on the terminal, when the run is in its foreground; from the
// background it waits for a later take. The first take learns the settings to give back.
// False when the terminal will not take them: that is kept as a fault, the terminal is tried
// no more, and whatever of them it holds is handed back with the rest.
bool PutRunSettings(ChangedTerminal& terminal) {
  if (terminal.refused.Load()) return false;
  if (!InForegroundNow(terminal.fd)) return true;
  if (!terminal.originalKnown.Load()) {
    if (tcgetattr(terminal.fd, &terminal.original) != 0) return KeepRefusal(terminal, errno);
    terminal.originalKnown.Store(true);
  }
  terminal.runSettingsHeld.Store(false);
  terminal.runSettingsMayBeOn.Store(true);
  int error = 0;
  switch (PutRunSettingsOn(terminal, error)) {
    case SettingsPut::Holding:
      break;
    case SettingsPut::LostForeground:
      return true;  // taken once the run is in the foreground again
    case SettingsPut::Refused:
      return KeepRefusal(terminal, error);
  }
  terminal.runSettingsHeld.Store(true);
  return true;
}

// The terminal back as the run found it. Async-signal-safe.
SettingsPut GiveBack(ChangedTerminal& terminal, int& error) {
  terminal.runSettingsMayBeOn.Store(false);
  terminal.runSettingsHeld.Store(false);
  return PutSettings(terminal.fd, terminal.original, Retry::AfterAnyFailure, error);
}

// Every terminal back as the run found it, the last recorded first. A terminal whose
// foreground the run has lost is not touched: from the background the change would stop the
// process.
void RestoreTerminalsFromSignal() {
  for (int i = terminalCount.Load() - 1; i >= 0; --i) {
    ChangedTerminal& terminal = terminals[i];
    if (!terminal.runSettingsMayBeOn.Load() || !InForegroundNow(terminal.fd)) continue;
    int error = 0;
    GiveBack(terminal, error);
  }
}

// Adds a change, takes the terminal with it, and registers the change's undo (also when the
// terminal would not take it: whatever it holds of it is handed back). False then.
bool AddChange(ChangedTerminal& terminal, int change, int& index, void (*undo)()) {
  terminal.changes.Store(terminal.changes.Load() | change);
  const bool taken = PutRunSettings(terminal);
  index = static_cast<int>(&terminal - terminals);
  ++changesNotUndone;
  RegisterUndo({undo, RestoreTerminalsFromSignal});
  return taken;
}

// Once every change has been taken back the records are forgotten, so that a later run in the
// same process records the terminals afresh.
void ChangeUndone() {
  if (--changesNotUndone > 0) return;
  ForegroundMayHaveChanged();
  terminalCount.Store(0);
  breakOffTerminal = rawTerminal = noEchoTerminal = -1;
  cookedInput.Store(0);
}

// The words for a change the terminal will not give up.
const char* TakeBackOf(int change) {
  if (change & kRaw) return "cannot take the terminal out of raw mode";
  if (change & kBreakOff) return "cannot switch the terminal's signal keys back on";
  return "cannot switch the terminal's echo back on";
}

// Takes one change back: the terminal gets the settings of the changes left, or, the last one
// gone, what the run found; each request made again whatever it fails with. Where the settings
// of the changes left do not hold, what the run found is given back at once. A change the
// terminal will not give up is kept as a fault, said by that change. A terminal the run does
// not hold now is left alone.
void TakeBack(int index, int change) {
  ChangedTerminal& terminal = terminals[index];
  terminal.changes.Store(terminal.changes.Load() & ~change);
  if (terminal.runSettingsMayBeOn.Load() && InForegroundNow(terminal.fd)) {
    int error = 0;
    SettingsPut put = SettingsPut::Refused;
    if (terminal.changes.Load() != 0 && !terminal.refused.Load()) {
      put = PutSettings(terminal.fd, RunSettingsOf(terminal), Retry::AfterAnyFailure, error);
      if (put == SettingsPut::Refused) {
        NoteSettingsNotGivenBack(terminal.fd, TakeBackOf(change), error);
      }
    }
    if (put == SettingsPut::Refused && GiveBack(terminal, error) == SettingsPut::Refused) {
      NoteSettingsNotGivenBack(terminal.fd, TakeBackOf(change), error);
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

void CloseTerminal(int fd) {
  close(fd);
}

std::optional<ScreenSize> WindowSizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return ScreenSize{size.ws_row, size.ws_col};
}

bool SameTerminal(int a, int b) {
  const std::optional<unsigned long> first = DeviceOf(a);
  return first && first == DeviceOf(b);
}

bool InForeground(int fd) {
  const int epoch = foregroundEpoch.Load();
  ForegroundAnswer* slot = &foregroundAnswers[0];
  for (ForegroundAnswer& answer : foregroundAnswers) {
    if (answer.fd == fd) {
      if (answer.epoch == epoch) return answer.foreground;
      slot = &answer;
      break;
    }
    if (answer.fd < 0) slot = &answer;
  }
  *slot = {fd, epoch, InForegroundNow(fd)};
  return slot->foreground;
}

bool InForegroundFromSignal(int fd) {
  return InForegroundNow(fd);
}

void ForegroundMayHaveChanged() {
  foregroundEpoch.Store(foregroundEpoch.Load() + 1);
}

bool LineFeedReturns(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  return (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
}

bool SwitchOffBreak(int keyboardFd) {
  ChangedTerminal* terminal = ChangedTerminalFor(keyboardFd);
  return terminal == nullptr || AddChange(*terminal, kBreakOff, breakOffTerminal,
                                          [] { TakeBack(breakOffTerminal, kBreakOff); });
}

bool SetRawKeyboard(int keyboardFd) {
  ChangedTerminal* terminal = ChangedTerminalFor(keyboardFd);
  return terminal == nullptr ||
         AddChange(*terminal, kRaw, rawTerminal, [] { TakeBack(rawTerminal, kRaw); });
}

CookedInput TakeCookedInput() {
  const long taken = cookedInput.Exchange(0);
  return {static_cast<std::size_t>(taken / 2), taken % 2 != 0};
}

bool SetNoEcho(int screenFd) {
  ChangedTerminal* terminal = ChangedTerminalFor(screenFd);
  return terminal == nullptr ||
         AddChange(*terminal, kNoEcho, noEchoTerminal, [] { TakeBack(noEchoTerminal, kNoEcho); });
}

bool TakeTerminals() {
  bool all = true;
  for (int i = 0; i < terminalCount.Load(); ++i) {
    ChangedTerminal& terminal = terminals[i];
    if (terminal.changes.Load() == 0 || terminal.runSettingsHeld.Load() ||
        terminal.refused.Load()) {
      continue;
    }
    if (!PutRunSettings(terminal)) all = false;
  }
  return all;
}

void ReapplyTerminalModesFromSignal() {
  for (int i = 0; i < terminalCount.Load(); ++i) {
    ChangedTerminal& terminal = terminals[i];
    // Only a terminal the run has taken before, and has in its foreground now: a job continued
    // in the background must not touch it (it would stop again). Whether the run still held it
    // does not count: after a stop no handler saw (SIGSTOP) the shell has set its own settings.
    if (terminal.changes.Load() == 0 || !terminal.originalKnown.Load() || terminal.refused.Load() ||
        !InForegroundNow(terminal.fd)) {
      continue;
    }
    terminal.runSettingsMayBeOn.Store(true);
    // Settings that do not hold now are taken again outside the handler, before the next
    // frame or key (TakeTerminals), where a terminal that refuses them can end the run.
    int error = 0;
    terminal.runSettingsHeld.Store(PutRunSettingsOn(terminal, error) == SettingsPut::Holding);
  }
}

void DiscardTerminalInput(int fd) {
  tcflush(fd, TCIFLUSH);
}

}  // namespace lexdrill::platform
