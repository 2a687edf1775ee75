#include "console/stream_input.h"

#include "console/screen_host.h"
#include "platform/byte_io.h"

namespace lexdrill {

std::optional<std::uint8_t> ReadStreamByte(StreamInput& stream) {
  for (;;) {
    // The screen is brought up to date before a read that would wait.
    if (FrameOwed() && !platform::ByteReady(stream.fd)) PresentFrame();
    const platform::ByteRead got = platform::ReadByte(stream.fd);
    switch (got.outcome) {
      case platform::ReadOutcome::Byte:
        return got.byte;
      case platform::ReadOutcome::End:
        return std::nullopt;
      case platform::ReadOutcome::Interrupted:
        ServiceSignals();
        break;
    }
  }
}

}  // namespace lexdrill
