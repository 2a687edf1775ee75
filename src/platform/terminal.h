// The terminals the program uses: the keyboard (standard input when it is a terminal) and the
// screen (standard output when it is a terminal, else the controlling terminal).
#pragma once

#include <cstddef>
#include <optional>

#include "platform/screen_size.h"

namespace lexdrill::platform {

// The controlling terminal, opened for reading and writing, on a descriptor above the three
// standard ones; -1 when there is none.
int OpenControllingTerminal();
void CloseTerminal(int fd);

// The terminal's window; nothing when the terminal does not say or has no cells.
std::optional<ScreenSize> WindowSizeOf(int fd);

// Whether two descriptors lead to the same terminal device.
bool SameTerminal(int a, int b);

// Whether the run is in the terminal's foreground process group: only then may it change the
// terminal's settings or draw on it (from the background either would stop it, or paint over
// the shell). The answer is asked of the terminal once and kept until the run is continued:
// a shell moves a job between foreground and background only while it is stopped, and
// continues it after.
bool InForeground(int fd);

// The same question for a signal handler: asked of the terminal itself, as a handler cannot
// share the answers kept. Async-signal-safe.
bool InForegroundFromSignal(int fd);

// The run was continued (or a stop did not stop it): the foreground is to be asked again.
// Async-signal-safe.
void ForegroundMayHaveChanged();

// Whether the terminal turns each LF written to it into CR LF (OPOST and ONLCR), as the run
// found it.
bool LineFeedReturns(int fd);

// The changes below are made at once when the run is in the terminal's foreground, else when
// it takes the terminal later (TakeTerminals). Each registers its undo, which puts back what the
// run found; from the background the undo leaves the terminal alone.
//
// Every settings request is read back: it is made again while a signal cuts it short or the
// terminal holds other settings than asked, a few times at most, the hand-backs' too (in a
// signal handler as well). A terminal that still will not take the run's settings is kept as
// a device fault (platform/device_faults.h) and tried no more: the change gives false, and the
// run must end rather than read it half raw. One that will not take its own back is kept too.

// The Break setting of the keyboard terminal is its signal-key setting (Ctrl+C, Ctrl+Z and
// Ctrl+Backslash as signals): switched off.
bool SwitchOffBreak(int keyboardFd);

// Raw input for the whole run: no echo, no line buffering, CR not turned into LF, no flow
// control keys.
bool SetRawKeyboard(int keyboardFd);

// Keys typed before raw mode went on have passed the terminal's normal line discipline: with
// its CR-to-LF conversion on, each Enter waits as LF. How many bytes waited when raw mode last
// went on, and whether an LF among them stands for Enter; handed out once.
struct CookedInput {
  std::size_t count = 0;
  bool enterAsLineFeed = false;
};
CookedInput TakeCookedInput();

// A terminal that is drawn on but not read: keys typed at it are not echoed over the screen.
bool SetNoEcho(int screenFd);

// The run's settings on every terminal that does not have them now and whose foreground the
// run is in: after a start in the background, or a stop and a continue. False when a terminal
// would not take them.
bool TakeTerminals();

// After a stop request returns (the process continued, or never stopped): the settings made
// above again, on every terminal whose foreground the run is in; where they do not hold,
// TakeTerminals tries again. Async-signal-safe.
void ReapplyTerminalModesFromSignal();

// Drops the keys typed ahead at the terminal.
void DiscardTerminalInput(int fd);

}  // namespace lexdrill::platform
