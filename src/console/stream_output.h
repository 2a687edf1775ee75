// Standard output as a stream of bytes: one write request per byte, CR and LF each written as
// CR LF, and a column counter that follows what was written. The result of a write is not
// checked for the run's course: a byte that failed is lost, the counter moves on as if it had
// been written, and the failure is kept to be said at the end (platform/device_faults.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "models/output_device.h"
#include "models/text_screen.h"

namespace lexdrill {

struct StreamOutput final : OutputDevice {
  int fd = 1;
  std::uint8_t counter = 1;               // column counted from 1; wraps from 255 to 0
  std::uint8_t lineWidth = kWideColumns;  // the text screen's; the stream breaks no lines
  // The terminal (one that takes lines only) has echoed a typed line and its Enter: the stream
  // stands at column 1 of the next line, and the line end asked for next is that one.
  bool lineEndEchoed = false;
  // On a terminal that takes lines only: what was written last, through the stream or straight
  // to it, left a line open (it did not end with LF, nor with an echoed line).
  bool lineOpen = false;

  std::uint8_t CurrentColumn() const override;
  std::uint8_t LineWidth() const override { return lineWidth; }
  void PutChar(std::uint8_t byte) override;
  void PutRun(std::string_view bytes) override;
};

// Standard output as the program's one stream: owned here, set up afresh at start-up with the
// screen's line width.
StreamOutput& Stream();
void SetUpStream(std::uint8_t lineWidth);

// The terminal echoed a line typed at it, Enter included.
void NoteEchoedLine(StreamOutput& stream);

// One write request of one byte to redirected standard output (fd), its failure kept for the
// end: the stream's bytes, and the reports and prompts written straight to the output. On a
// terminal that takes lines only, a byte that would start a control sequence there (ESC, and
// the C1 controls outside a UTF-8 locale) goes out as '?': the bytes of a NO87 value or of an
// answer read from a file must not act on the terminal.
void WriteStreamByte(int fd, std::uint8_t byte);

// At the end, on a terminal that takes lines only: a line the output left open ("*Break*") is
// ended, so that the shell's prompt stands on a line of its own.
void EndOpenLine();

// The column counter after byte b has been written at counter.
std::uint8_t CounterAfter(std::uint8_t counter, std::uint8_t b);

}  // namespace lexdrill
