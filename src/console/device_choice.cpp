#include "console/device_choice.h"

#include "platform/byte_io.h"

namespace lexdrill {
namespace {

// Until the devices are chosen, both streams count as redirected: the first steps of start-up
// write only their own fixed texts, straight to standard output.
struct DeviceChoice {
  bool outputRedirected = true;
  bool inputRedirected = true;
  bool inputTypedLines = false;
  bool outputOnLineTerminal = false;
};

DeviceChoice choice;

}  // namespace

void ChooseDevices(bool linesOnly) {
  const bool outputTerminal = platform::IsTerminal(1);
  const bool inputTerminal = platform::IsTerminal(0);
  choice.outputRedirected = !outputTerminal || linesOnly;
  choice.inputRedirected = !inputTerminal || linesOnly;
  choice.inputTypedLines = inputTerminal && linesOnly;
  choice.outputOnLineTerminal = outputTerminal && linesOnly;
}

bool OutputRedirected() {
  return choice.outputRedirected;
}
bool InputRedirected() {
  return choice.inputRedirected;
}
bool InputTypedLines() {
  return choice.inputTypedLines;
}
bool OutputOnLineTerminal() {
  return choice.outputOnLineTerminal;
}

}  // namespace lexdrill
