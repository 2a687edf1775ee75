// Cutting one item out of a record or a typed line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/single.h"

namespace lexdrill {

enum class ItemKind : std::uint8_t { Text, Number };

// The bytes skipped around an item: blank, tab and line feed.
constexpr bool IsItemBlank(std::uint8_t b) {
  return b == 0x20 || b == 0x09 || b == 0x0A;
}

struct ScannedItem {
  std::string_view text;       // Text: the item's bytes, a view into the scanned text
  Single number;               // Number: the value, rounded to Single
  std::uint8_t separator = 0;  // first byte after the item that is not a blank, tab or line
                               // feed; 0 at the end of the text
  std::size_t next = 0;        // position just past the separator (the end of the view when
                               // the text ended there)
};

// Takes one item of the given kind from text, starting at start. The text ends at the end of
// the view or at a NUL byte. The separator is not checked here. Raises the number errors of
// ParseNumber, and "Overflow" (6) for a value beyond the Single range.
ScannedItem ScanItem(std::string_view text, std::size_t start, ItemKind kind);

}  // namespace lexdrill
