#include "runtime/single.h"

#include <cmath>

namespace lexdrill {
namespace {

// The nearest whole number in the current rounding mode (to nearest, ties to even), on the
// x87 unit itself.
Extended NearestWhole(Extended value) {
#if defined(__x86_64__) || defined(__i386__)
  asm("frndint" : "+t"(value));
  return value;
#else
  return std::nearbyint(value);
#endif
}

}  // namespace

Extended Floor(Extended value) {
  const Extended nearest = NearestWhole(value);
  return nearest > value ? nearest - 1 : nearest;
}

long RoundToWhole(Extended value) {
  return static_cast<long>(NearestWhole(value));
}

}  // namespace lexdrill
