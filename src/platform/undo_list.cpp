#include "platform/undo_list.h"

#include <csignal>

namespace lexdrill::platform {
namespace {

constexpr int kMaxSteps = 16;
UndoStep steps[kMaxSteps];
volatile sig_atomic_t stepCount = 0;

}  // namespace

void RegisterUndo(UndoStep step) {
  if (stepCount >= kMaxSteps) return;
  steps[stepCount] = step;
  stepCount = stepCount + 1;  // published after the step is complete: a handler sees it whole
}

void RunUndo() {
  while (stepCount > 0) {
    const int last = stepCount - 1;
    stepCount = last;  // taken off first, so a step that fails cannot run twice
    if (steps[last].normal != nullptr) steps[last].normal();
  }
}

void RunUndoFromSignal() {
  for (int i = stepCount - 1; i >= 0; --i) {
    if (steps[i].fromSignal != nullptr) steps[i].fromSignal();
  }
}

}  // namespace lexdrill::platform
