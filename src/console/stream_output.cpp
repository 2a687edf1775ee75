#include "console/stream_output.h"

#include "console/device_choice.h"
#include "core/line_end.h"
#include "platform/byte_io.h"
#include "platform/device_faults.h"
#include "platform/locale.h"

namespace lexdrill {
namespace {

StreamOutput stream;

bool StartsControl(std::uint8_t byte) {
  if (byte == 0x1B) return true;
  return byte >= 0x80 && byte <= 0x9F && !platform::LocaleIsUtf8();
}

}  // namespace

StreamOutput& Stream() {
  return stream;
}

void SetUpStream(std::uint8_t lineWidth) {
  stream = StreamOutput{};
  stream.lineWidth = lineWidth;
}

void WriteStreamByte(int fd, std::uint8_t byte) {
  if (OutputOnLineTerminal()) {
    if (StartsControl(byte)) byte = '?';
    stream.lineOpen = byte != '\n';
  }
  if (const int error = platform::WriteByte(fd, byte)) platform::NoteWriteFailure(error);
}

void EndOpenLine() {
  if (!OutputOnLineTerminal() || !stream.lineOpen) return;
  for (const char c : kLineEnd)
    WriteStreamByte(stream.fd, static_cast<std::uint8_t>(c));
}

std::uint8_t CounterAfter(std::uint8_t counter, std::uint8_t b) {
  if (b >= 0x0A && b <= 0x0D) return 1;
  if (b == 0x09) return static_cast<std::uint8_t>((counter + 7) / 8 * 8 + 1);  // next 8k + 1
  return static_cast<std::uint8_t>(counter + 1);
}

std::uint8_t StreamOutput::CurrentColumn() const {
  return static_cast<std::uint8_t>(counter - 1);
}

void NoteEchoedLine(StreamOutput& output) {
  output.counter = 1;
  output.lineEndEchoed = true;
  output.lineOpen = false;
}

void StreamOutput::PutChar(std::uint8_t byte) {
  if (lineEndEchoed) {
    lineEndEchoed = false;
    if (byte == 0x0D || byte == 0x0A) return;  // the echo wrote it
  }
  if (byte == 0x0D || byte == 0x0A) {
    for (const char c : kLineEnd)
      WriteStreamByte(fd, static_cast<std::uint8_t>(c));
  } else {
    WriteStreamByte(fd, byte);
  }
  counter = CounterAfter(counter, byte);
}

void StreamOutput::PutRun(std::string_view bytes) {
  for (char c : bytes)
    PutChar(static_cast<std::uint8_t>(c));
}

}  // namespace lexdrill
