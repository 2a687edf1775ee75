// The terminal the text screen is drawn on: standard output when it is a terminal, else the
// controlling terminal, else none (the grid is kept in memory and nothing is drawn).
//
// Changes go into the grid only; a frame carrying what changed is written in one request just
// before the program would wait or end.
#pragma once

#include <optional>

#include "models/terminal_traits.h"
#include "models/text_screen.h"

namespace lexdrill {

// The program's one text screen, owned here: the grid the console operations write into,
// whatever the redirection (ClearScreen and the editor's echo act on it).
TextScreen& Screen();

// Start-up: finds the terminal, its size and its description, and sets the screen up with the
// geometry it allows (80 columns when it has at least 80, else 40; 50 or 43 rows when it has
// that many, else 25; 80x25 without a terminal). The description (read only when there is a
// terminal) and the environment decide how the screen is drawn (TraitsFor). Nothing visible
// changes yet; nothing of an earlier set-up is kept.
void SetUpScreenHost(const TerminalEnvironment& environment);

// The terminal drawn on, or -1. A terminal that takes lines only is not drawn on.
int ScreenTerminal();

// The terminal type cannot place the cursor (TERM=dumb, say): a standard stream on a terminal
// is written and read as a stream of lines, in the terminal's own line mode.
bool TerminalTakesLinesOnly();

// Whether a frame is owed: there is a terminal and something changed since the last frame.
bool FrameOwed();

// Start-up: the keyboard (keyboardFd) is the screen's own terminal, read raw, so its answers
// come in with the keys: the take-over asks it for the user's cursor style, to be put back at
// the end (console/terminal_answers.h).
void AskTerminalAtTakeOver(int keyboardFd);

// What the terminal answered: the cursor style it has (the DECSCUSR parameter; none when it did
// not say), and whether that was all (its device attributes came too).
void TakeTerminalAnswers(std::optional<int> cursorStyle, bool complete);

// Writes the frame now (before a wait, a report, the end).
void PresentFrame();

// Before the hand-back at the end, once the grid is the end's own: a terminal taken over gets
// nothing now, since the hand-back writes the last screen's words from the grid; one that never
// was is taken over now (its own screen entered, so that the hand-back gives back what it
// showed), without asking it anything. From here on every hand-back, a signal's too, shows the
// end's own screen, once: after a signal's (a stop, say) the end writes its words only where
// that one did not.
void PresentLastFrame();

// A fatal error skips the screen's hand-back: the terminal only gets its reset bytes.
void AbandonScreenHandBack();

// Takes the signals that arrived (resize, continue) and redraws as they ask.
void ServiceSignals();

}  // namespace lexdrill
