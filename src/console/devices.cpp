#include "console/devices.h"

#include "console/line_editor.h"
#include "platform/byte_io.h"

namespace lexdrill {
namespace {

struct Devices {
  bool outputRedirected = true;
  bool inputRedirected = true;
  TextScreen screen;
  StreamOutput stream;
  LineEditor editor;
};

Devices devices;

}  // namespace

void ChooseDevices() {
  devices.outputRedirected = !platform::IsTerminal(1);
  devices.inputRedirected = !platform::IsTerminal(0);
  devices.stream = StreamOutput{};
  devices.stream.lineWidth = devices.screen.LineWidth();
  devices.editor = LineEditor{};
}

bool OutputRedirected() {
  return devices.outputRedirected;
}
bool InputRedirected() {
  return devices.inputRedirected;
}

TextScreen& Screen() {
  return devices.screen;
}
StreamOutput& Stream() {
  return devices.stream;
}

OutputDevice& Output() {
  if (devices.outputRedirected) return devices.stream;
  return devices.screen;
}

InputDevice& LineInput() {
  return devices.editor;
}

}  // namespace lexdrill
