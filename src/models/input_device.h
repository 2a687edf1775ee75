// Where InputItems reads a line from: the line editor, fed by the keyboard or standard input.
#pragma once

#include <string_view>

namespace lexdrill {

class InputDevice {
 public:
  // Reads one line until Enter. The result holds the line's bytes without the Enter; it stays
  // valid until the next call. Break and the end of redirected input do not return.
  virtual std::string_view EditLine() = 0;

 protected:
  InputDevice() = default;
  ~InputDevice() = default;
  InputDevice(const InputDevice&) = default;
  InputDevice& operator=(const InputDevice&) = default;
};

}  // namespace lexdrill
