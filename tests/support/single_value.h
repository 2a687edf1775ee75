// Singles in tests: made from and read as float literals, bit for bit. The program itself has
// no such bridge: its values go through Widen and Store.
#pragma once

#include <bit>
#include <cstdint>

#include "core/single.h"

namespace lexdrill::testing {

inline Single AsSingle(float value) {
  return Single::FromBits(std::bit_cast<std::uint32_t>(value));
}

inline float AsFloat(Single value) {
  return std::bit_cast<float>(value.Bits());
}

}  // namespace lexdrill::testing
