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

  std::uint8_t CurrentColumn() const override;
  std::uint8_t LineWidth() const override { return lineWidth; }
  void PutChar(std::uint8_t byte) override;
  void PutRun(std::string_view bytes) override;
};

// Standard output as the program's one stream: owned here, set up afresh at start-up with the
// screen's line width.
StreamOutput& Stream();
void SetUpStream(std::uint8_t lineWidth);

// One write request of one byte to redirected standard output (fd), its failure kept for the
// end: the stream's bytes, and the reports and prompts written straight to the output.
void WriteStreamByte(int fd, std::uint8_t byte);

// The column counter after byte b has been written at counter.
std::uint8_t CounterAfter(std::uint8_t counter, std::uint8_t b);

}  // namespace lexdrill
