// Every change start-up makes to the terminal or the process registers how to take it back.
// Termination runs the list, and so does the path of a signal that ends or stops the program.
#pragma once

namespace lexdrill::platform {

struct UndoStep {
  void (*normal)();      // at termination
  void (*fromSignal)();  // inside a signal handler: async-signal-safe work only
};

// Steps run last-registered first.
void RegisterUndo(UndoStep step);

// Runs every step not yet run, once each (termination).
void RunUndo();

// Runs the signal-safe form of every step not yet run (fatal signals, fatal errors, and the
// terminal hand-back before a stop). It leaves the steps registered, so that a stop can be
// followed by a continue.
void RunUndoFromSignal();

}  // namespace lexdrill::platform
