// The text of a printed Single: a sign character, at most 7 significant digits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/single.h"

namespace lexdrill {

// A fixed buffer, so that printing a number allocates nothing.
struct NumberTextBuffer {
  std::array<char, 16> bytes{};
  std::uint8_t length = 0;
  std::string_view View() const { return {bytes.data(), length}; }
};

NumberTextBuffer NumberText(Single value);

}  // namespace lexdrill
