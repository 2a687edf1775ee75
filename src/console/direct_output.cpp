#include "console/direct_output.h"

#include "console/devices.h"
#include "platform/byte_io.h"

namespace lexdrill {

void DirectOutputByte(std::uint8_t byte) {
  TextScreen& screen = Screen();
  if (OutputRedirected() || !screen.used) {
    platform::WriteByte(1, byte);
    return;
  }
  // The screen shows it at the logical cursor; the next frame carries it to the terminal.
  TeletypeByte(screen, byte);
}

void DirectOutputText(std::string_view bytes) {
  for (char c : bytes)
    DirectOutputByte(static_cast<std::uint8_t>(c));
}

void SoundBell() {
  DirectOutputByte(0x07);
}

}  // namespace lexdrill
