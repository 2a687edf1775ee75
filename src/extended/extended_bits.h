// The bits of an Extended value and what its operations report, shared by the software
// arithmetic and the one done on the x87 unit, so that the two can be held side by side.
#pragma once

#include <cstdint>

namespace lexdrill {

// The x87 80-bit extended format: sign bit and 15-bit biased exponent (bias 16383) in
// signExponent, 64-bit significand with its explicit integer bit.
struct ExtendedBits {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  bool operator==(const ExtendedBits&) const = default;
};

// Faults an operation reports, as the x87 status word's bits; only these three matter.
namespace fault {
inline constexpr std::uint8_t kInvalid = 0x01, kDivideByZero = 0x04, kOverflow = 0x08;
}

// A result and the faults its operation reported (0 when none).
template <class T>
struct Faulted {
  T value;
  std::uint8_t faults = 0;
};

enum class Ordering : std::uint8_t { Less, Equal, Greater, Unordered };

}  // namespace lexdrill
