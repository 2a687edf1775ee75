// Where the console operations write: the text screen, or standard output as a stream.
#pragma once

#include <cstdint>
#include <string_view>

namespace lexdrill {

class OutputDevice {
 public:
  // 0-based column at which the next byte goes.
  virtual std::uint8_t CurrentColumn() const = 0;
  // Number of columns of a line.
  virtual std::uint8_t LineWidth() const = 0;
  // One byte; carriage return (13) and line feed (10) each end the line.
  virtual void PutChar(std::uint8_t byte) = 0;
  // The same result as PutChar for each byte in order.
  virtual void PutRun(std::string_view bytes) = 0;
  void NewLine() { PutChar(0x0D); }

 protected:
  OutputDevice() = default;
  ~OutputDevice() = default;
  OutputDevice(const OutputDevice&) = default;
  OutputDevice& operator=(const OutputDevice&) = default;
};

}  // namespace lexdrill
