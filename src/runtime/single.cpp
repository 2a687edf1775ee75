#include "runtime/single.h"

#include <cmath>

namespace lexdrill {

Extended Floor(Extended value) {
  return std::floor(value);
}

long RoundToWhole(Extended value) {
  return std::lrint(value);
}

}  // namespace lexdrill
