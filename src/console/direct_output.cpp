#include "console/direct_output.h"

#include "console/device_choice.h"
#include "console/screen_host.h"
#include "console/stream_output.h"

namespace lexdrill {

void DirectOutputByte(std::uint8_t byte) {
  // Until the devices are chosen, output counts as redirected: the first steps of start-up
  // write only their own fixed texts.
  if (OutputRedirected()) {
    WriteStreamByte(1, byte);
    return;
  }
  // The screen shows it at the logical cursor, as a glyph unless it is CR, LF or the bell; the
  // next frame carries it to the terminal. So no byte from outside reaches it as a control.
  TeletypeByte(Screen(), byte);
}

void DirectOutputText(std::string_view bytes) {
  for (char c : bytes)
    DirectOutputByte(static_cast<std::uint8_t>(c));
}

void SoundBell() {
  DirectOutputByte(0x07);
}

}  // namespace lexdrill
