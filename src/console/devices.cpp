/*
 * Output asks the device choice on each call, while lines come from the editor whether or not
 * input is redirected.
 */
#include "console/devices.h"

#include "console/device_choice.h"
#include "console/line_editor.h"
#include "console/screen_host.h"
#include "console/stream_output.h"

namespace lexdrill {

void SetUpDevices() {
  SetUpStream(Screen().LineWidth());
  SetUpLineEditor();
}

OutputDevice& Output() {
  if (OutputRedirected()) return Stream();
  return Screen();
}

InputDevice& LineInput() {
  return Editor();
}

}  // namespace lexdrill
