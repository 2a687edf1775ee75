#include "platform/undo_list.h"

#include "platform/signal_shared.h"

namespace lexdrill::platform {
namespace {

constexpr int kMaxSteps = 16;
UndoStep steps[kMaxSteps];
// The steps below it are whole: a step is written before the count that publishes it.
SignalShared<int> stepCount{0};

}  // namespace

void RegisterUndo(UndoStep step) {
  const int count = stepCount.Load();
  if (count >= kMaxSteps) return;
  steps[count] = step;
  stepCount.Store(count + 1);
}

void RunUndo() {
  while (stepCount.Load() > 0) {
    const int last = stepCount.Load() - 1;
    stepCount.Store(last);  // taken off first, so a step that fails cannot run twice
    if (steps[last].normal != nullptr) steps[last].normal();
  }
}

void RunUndoFromSignal() {
  for (int i = stepCount.Load() - 1; i >= 0; --i) {
    if (steps[i].fromSignal != nullptr) steps[i].fromSignal();
  }
}

}  // namespace lexdrill::platform
