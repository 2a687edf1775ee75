#include "program/termination.h"

#include "console/keyboard.h"
#include "console/screen_host.h"
#include "core/message_table.h"
#include "core/run_state.h"
#include "core/single.h"
#include "platform/process.h"
#include "platform/undo_list.h"
#include "program/report_writer.h"

namespace lexdrill {

void EndProgram() {
  SetPendingMessage(0);
  Terminate(ExitCode());
}

void Terminate(std::uint8_t exitCode) {
  if (Terminating()) {
    // An error raised by the clean-up itself: end with what is left of it.
    platform::RunUndo();
    platform::EndProcess(exitCode);
  }
  SetTerminating(true);

  const std::uint16_t pending = PendingMessage();
  if (pending != 0 && pending < message::kFatalFirst) WaitBeforeExit();
  if (pending >= message::kFatalFirst) {
    // A fatal error skips the screen's hand-back: its report goes out in the last frame, and
    // the terminal is still given back usable.
    if (FrameOwed()) PresentFrame();
    AbandonScreenHandBack();
  } else {
    // What changed since the program last waited goes out with the hand-back, in one write.
    PresentLastFrame();
  }
  // The user's cursor style goes back with the hand-back: a terminal that has not answered yet
  // gets a moment more.
  AwaitTerminalAnswers();
  // Newest change first: the screen, the keyboard's raw mode, the Break setting, the signal
  // dispositions.
  platform::RunUndo();
  SetQuizActive(false);
  ShutDownArithmetic();
  platform::EndProcess(exitCode);
}

}  // namespace lexdrill
