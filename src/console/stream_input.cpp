#include "console/stream_input.h"

#include "console/screen_host.h"
#include "platform/byte_io.h"
#include "platform/device_faults.h"
#include "platform/signals.h"

namespace lexdrill {
namespace {

constexpr std::uint8_t kBreakByte = 0x03;

}  // namespace

std::optional<std::uint8_t> ReadStreamByte(StreamInput& stream, const WaitingCursorOn* cursor) {
  for (;;) {
    // Whether the read would wait is asked only when there is something to draw meanwhile.
    const bool mayDraw =
        !stream.neverWaits && ScreenTerminal() >= 0 && (cursor != nullptr || FrameOwed());
    const bool waits = mayDraw && !platform::ByteReady(stream.fd);
    if (waits) {
      if (cursor != nullptr) ShowCursor(*cursor->screen, cursor->shape);
      PresentFrame();
    }
    const platform::ByteRead got = platform::ReadByte(stream.fd, !stream.neverWaits);
    if (waits && cursor != nullptr) HideCursor(*cursor->screen);
    switch (got.outcome) {
      case platform::ReadOutcome::Byte:
        return got.byte;
      case platform::ReadOutcome::End:
        return std::nullopt;
      case platform::ReadOutcome::Failed:
        platform::NoteReadFailure(got.error);
        return std::nullopt;
      case platform::ReadOutcome::Interrupted:
        if (stream.interruptIsBreak && platform::TakeInterrupt()) return kBreakByte;
        ServiceSignals();
        break;
    }
  }
}

}  // namespace lexdrill
