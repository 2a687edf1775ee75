#include "console/device_choice.h"

#include "platform/byte_io.h"

namespace lexdrill {
namespace {

// Until the devices are chosen, both streams count as redirected: the first steps of start-up
// write only their own fixed texts, straight to standard output.
struct DeviceChoice {
  bool outputRedirected = true;
  bool inputRedirected = true;
};

DeviceChoice choice;

}  // namespace

void ChooseDevices() {
  choice.outputRedirected = !platform::IsTerminal(1);
  choice.inputRedirected = !platform::IsTerminal(0);
}

bool OutputRedirected() {
  return choice.outputRedirected;
}
bool InputRedirected() {
  return choice.inputRedirected;
}

}  // namespace lexdrill
