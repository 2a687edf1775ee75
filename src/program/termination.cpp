#include "program/termination.h"

#include "console/keyboard.h"
#include "console/screen_host.h"
#include "console/stream_output.h"
#include "core/message_table.h"
#include "core/run_state.h"
#include "core/single.h"
#include "platform/device_faults.h"
#include "platform/process.h"
#include "platform/undo_list.h"
#include "program/report_writer.h"

namespace lexdrill {
namespace {

// The last step: what went wrong with the streams or the terminals is said, below whatever the
// terminal shows now that it is handed back, and a run that kept such a fault does not end as
// a success (an error report's exit code stands).
[[noreturn]] void EndWith(std::uint8_t exitCode) {
  platform::SayDeviceFaults();
  const bool failed = exitCode == exit_code::kNormal && platform::DeviceFaultKept();
  platform::EndProcess(failed ? exit_code::kDeviceFault : exitCode);
}

}  // namespace

void EndProgram() {
  SetPendingMessage(0);
  Terminate(ExitCode());
}

void Terminate(std::uint8_t exitCode) {
  if (Terminating()) {
    // An error raised by the clean-up itself: end with what is left of it.
    platform::RunUndo();
    EndWith(exitCode);
  }
  SetTerminating(true);

  // A terminal that would not take the run's settings is not read again, not even for a key.
  const std::uint16_t pending = PendingMessage();
  if (pending != 0 && pending < message::kFatalFirst && !platform::SettingsRefused()) {
    WaitBeforeExit();
  }
  if (pending >= message::kFatalFirst) {
    // A fatal error skips the screen's hand-back: its report goes out in the last frame, and
    // the terminal is still given back usable.
    if (FrameOwed()) PresentFrame();
    AbandonScreenHandBack();
  } else {
    // The hand-back writes the last screen's words from the grid: what changed since the
    // program last waited needs no frame of its own.
    PresentLastFrame();
  }
  EndOpenLine();
  // The user's cursor style goes back with the hand-back: a terminal that has not answered yet
  // gets what is left of the time its answers are owed.
  AwaitTerminalAnswers();
  // Newest change first: the screen, the keyboard's raw mode, the Break setting, the signal
  // dispositions.
  platform::RunUndo();
  SetQuizActive(false);
  ShutDownArithmetic();
  EndWith(exitCode);
}

}  // namespace lexdrill
