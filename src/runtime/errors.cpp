#include "runtime/errors.h"

#include <time.h>

#include "console/devices.h"
#include "console/direct_output.h"
#include "console/keyboard.h"
#include "console/screen_host.h"
#include "platform/floating_point.h"
#include "runtime/message_table.h"
#include "runtime/report.h"
#include "runtime/run_state.h"
#include "runtime/termination.h"

namespace lexdrill {
namespace {

void WriteMessage(std::uint16_t number) {
  DirectOutputText(MessageText(number));
}

// CR LF, and the screen's cursor record moves to the next row. On the console the teletype
// bytes have moved it already; with output redirected the screen still follows, so that the
// cursor handed back at the end stands below the report.
void WriteLineEnd() {
  DirectOutputByte(0x0D);
  DirectOutputByte(0x0A);
  if (OutputRedirected()) CursorNextRow(Screen());
}

void Write(const Report& report) {
  for (int i = 0; i < report.count; ++i) {
    if (report.pieces[i].lineEnd) {
      WriteLineEnd();
    } else {
      DirectOutputText(report.pieces[i].text);
    }
  }
}

[[noreturn]] void StartupLayerForm(std::uint16_t number) {
  Report report;
  ComposeStartupLayer(number, report);
  Write(report);
  SetExitCode(255);
  Terminate(255);
}

// Before the quiz runs, and after its clean-up: the text alone.
[[noreturn]] void ShortPath(std::uint16_t number) {
  if (number >= message::kStartupLayerFirst) StartupLayerForm(number);
  WriteMessage(number);
  Terminate(ExitCode());
}

}  // namespace

ErrorCatcher::ErrorCatcher() {
  SetCatcherInstalled(true);
}
ErrorCatcher::~ErrorCatcher() {
  SetCatcherInstalled(false);
}

void RaiseError(std::uint16_t number) {
  if (!QuizActive()) ShortPath(number);
  if (CatcherInstalled()) {
    SetCatcherInstalled(false);
    throw CaughtError{number};
  }
  SetPendingMessage(number);
  const CodeAddress at = ReturnPoint();
  // The operation in progress is abandoned where it stands.
  if (Screen().used) HideCursor(Screen());
  platform::ResetFloatingPoint();
  if (number != message::kStop) SetExitCode(255);
  Report report;
  ComposeReport(number, at, report);
  Write(report);
  Terminate(ExitCode());
}

void StartupLayerError(std::uint8_t k) {
  StartupLayerForm(static_cast<std::uint16_t>(message::kStartupLayerFirst + k));
}

void BreakProgram() {
  DiscardTypeAhead();
  SetPendingMessage(message::kBreak);
  WriteMessage(message::kBreak);
  Terminate(ExitCode());
}

void WaitBeforeExit() {
  if (InputRedirected() || OutputRedirected()) return;
  WriteLineEnd();
  WriteMessage(message::kPressAnyKey);
  if (FrameOwed()) PresentFrame();
  // A short pause, so that keys still being typed when the run ended do not answer.
  const timespec pause{0, 250'000'000};
  nanosleep(&pause, nullptr);
  DiscardTypeAhead();
  ReadKey();  // one key, an escape sequence consumed whole
  DiscardTypeAhead();
  WriteLineEnd();
}

}  // namespace lexdrill
