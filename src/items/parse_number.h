// Number text to number: the decimal and the &H / &O / & forms, with their type suffixes.
#pragma once

#include <cstddef>
#include <string_view>

namespace lexdrill {

struct ParsedNumber {
  double value = 0;      // rounded to double
  bool whole16 = false;  // a whole number (no point, no exponent) within -32768..32767
  bool whole32 = false;  // a whole number within the signed 32-bit range
  std::size_t end = 0;   // the first position that is not part of the number text or its suffix
};

// Reads the number text that starts at text[start] (leading blanks already skipped). The text
// ends at the end of the view or at a NUL byte. A text with no number characters at all has
// the value 0 and ends where it starts. Raises "Overflow" (6) and "Type mismatch" (13).
ParsedNumber ParseNumber(std::string_view text, std::size_t start);

}  // namespace lexdrill
