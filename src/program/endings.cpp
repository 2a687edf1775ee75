#include "program/endings.h"

#include "console/keyboard.h"
#include "console/screen_host.h"
#include "core/message_table.h"
#include "core/report.h"
#include "core/run_state.h"
#include "core/single.h"
#include "program/report_writer.h"
#include "program/termination.h"

namespace lexdrill {
namespace {

[[noreturn]] void StartupLayerForm(std::uint16_t number) {
  Report report;
  ComposeStartupLayer(number, report);
  WriteReport(report);
  SetExitCode(exit_code::kErrorReported);
  Terminate(exit_code::kErrorReported);
}

// Before the quiz runs, and after its clean-up: the text alone.
[[noreturn]] void ShortPath(std::uint16_t number) {
  if (number >= message::kStartupLayerFirst) StartupLayerForm(number);
  WriteMessage(number);
  Terminate(ExitCode());
}

}  // namespace

void EndWithError(RuntimeError raised) {
  const std::uint16_t number = raised.number;
  if (!QuizActive()) ShortPath(number);
  SetPendingMessage(number);
  // The operation in progress is abandoned where it stands.
  if (Screen().used) HideCursor(Screen());
  ResetArithmetic();
  if (number != message::kStop) SetExitCode(exit_code::kErrorReported);
  Report report;
  ComposeReport(number, raised.location, report);
  WriteReport(report);
  Terminate(ExitCode());
}

void EndWithBreak() {
  DiscardTypeAhead();
  SetPendingMessage(message::kBreak);
  WriteMessage(message::kBreak);
  Terminate(ExitCode());
}

void StartupLayerError(std::uint8_t k) {
  StartupLayerForm(static_cast<std::uint16_t>(message::kStartupLayerFirst + k));
}

}  // namespace lexdrill
