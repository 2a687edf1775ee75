#include "program/report_writer.h"

#include <chrono>

#include "console/device_choice.h"
#include "console/direct_output.h"
#include "console/keyboard.h"
#include "console/screen_host.h"
#include "core/line_end.h"
#include "core/message_table.h"
#include "platform/pause.h"

namespace lexdrill {

void WriteMessage(std::uint16_t number) {
  DirectOutputText(MessageText(number));
}

// On the console the teletype bytes have moved the cursor record already; with output
// redirected the screen still follows, so that the cursor handed back at the end stands below
// the report.
void WriteLineEnd() {
  DirectOutputText(kLineEnd);
  if (OutputRedirected()) CursorNextRow(Screen());
}

void WriteReport(const Report& report) {
  for (int i = 0; i < report.count; ++i) {
    if (report.pieces[i].lineEnd) {
      WriteLineEnd();
    } else {
      DirectOutputText(report.pieces[i].text);
    }
  }
}

void WaitBeforeExit() {
  if (InputRedirected() || OutputRedirected()) return;
  WriteLineEnd();
  WriteMessage(message::kPressAnyKey);
  if (FrameOwed()) PresentFrame();
  // A short pause, so that keys still being typed when the run ended do not answer.
  platform::Pause(std::chrono::milliseconds(250));
  DiscardTypeAhead();
  ReadKey();  // one key, an escape sequence consumed whole
  DiscardTypeAhead();
  WriteLineEnd();
}

}  // namespace lexdrill
