// Signal dispositions for the run.
#pragma once

namespace lexdrill::platform {

// Ctrl+C: the operating system's handler is replaced by one that does nothing, for the rest of
// the run (the undo leaves it). A write to a closed pipe or past the file-size limit does not
// end the program: the write just fails, as on a full disk. Registers its undo.
void InstallQuietInterrupt();

// A keyboard terminal read in its own line mode keeps Ctrl+C as its interrupt: from here on an
// interrupt ends a wait for input (the read returns, interrupted) and is noted, to be taken as
// Break.
void InterruptBreaksReads();

// Whether an interrupt arrived since the last call (after InterruptBreaksReads).
bool TakeInterrupt();

// Every signal whose default action ends the program (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, the
// real-time signals, crashes...) hands the terminal back first, through the signal form of the
// undo list, then ends it with the signal's own status. SIGTSTP hands the terminal back and
// stops; once continued (or at once, when the stop is discarded) the terminal settings come
// back and the next wait redraws. A signal ignored at start-up stays ignored. Registers its
// undo.
void InstallTerminalGuards();

// Stops the program as a read of the terminal from the background would stop it (SIGTTIN to
// its process group), until the shell continues it. True when it was stopped and continued;
// false when the stop was discarded (the signal ignored, or the process group orphaned).
bool StopForTerminal();

struct SignalEvents {
  bool resized = false;    // the terminal changed size
  bool continued = false;  // the program was stopped and continued
};

// What arrived since the last call.
SignalEvents TakeSignalEvents();

}  // namespace lexdrill::platform
