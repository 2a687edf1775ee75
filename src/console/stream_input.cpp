#include "console/stream_input.h"

#include "console/screen_host.h"
#include "platform/byte_io.h"
#include "platform/device_faults.h"
#include "platform/signals.h"
#include "platform/wait_wake.h"

namespace lexdrill {
namespace {

constexpr std::uint8_t kBreakByte = 0x03;

}  // namespace

std::optional<std::uint8_t> ReadStreamByte(StreamInput& stream, const WaitingCursorOn* cursor) {
  for (;;) {
    // Whether the read would wait is asked only when there is something to draw meanwhile.
    // Whether the read would wait is asked only when there is something to draw meanwhile; the
    // answer stands for the read's own look: a byte there is read at once, a wake is seen.
    const bool mayDraw =
        !stream.neverWaits && ScreenTerminal() >= 0 && (cursor != nullptr || FrameOwed());
    using platform::WaitEnd;
    const WaitEnd now = mayDraw ? platform::WaitForInput(stream.fd, 0) : WaitEnd::TimedOut;
    const bool waits = mayDraw && now == WaitEnd::TimedOut;
    if (waits) {
      if (cursor != nullptr) ShowCursor(*cursor->screen, cursor->shape);
      PresentFrame();
    }
    const platform::ByteRead got =
        now == WaitEnd::Woken
            ? platform::ByteRead{platform::ReadOutcome::Interrupted, 0}
            : platform::ReadByte(stream.fd, !stream.neverWaits && now == WaitEnd::TimedOut);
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
