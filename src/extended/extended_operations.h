// The Extended operations of each unit as a table: the software arithmetic, and the x87 unit
// where the build has one. The arithmetic uses the selected table; the differential tests and
// the fuzz target hold the two side by side.
#pragma once

#include <cstdint>

#include "extended/extended_bits.h"

namespace lexdrill {

struct ExtendedOperations {
  Faulted<ExtendedBits> (*fromSingleBits)(std::uint32_t);
  Faulted<ExtendedBits> (*fromInt64)(std::int64_t);
  Faulted<ExtendedBits> (*fromUint64)(std::uint64_t);
  Faulted<ExtendedBits> (*add)(ExtendedBits, ExtendedBits);
  Faulted<ExtendedBits> (*subtract)(ExtendedBits, ExtendedBits);
  Faulted<ExtendedBits> (*multiply)(ExtendedBits, ExtendedBits);
  Faulted<ExtendedBits> (*divide)(ExtendedBits, ExtendedBits);
  Faulted<Ordering> (*compare)(ExtendedBits, ExtendedBits);
  Faulted<ExtendedBits> (*roundToIntegral)(ExtendedBits);
  Faulted<std::uint32_t> (*toSingleBits)(ExtendedBits);
  Faulted<std::uint64_t> (*toDoubleBits)(ExtendedBits);
  Faulted<std::int64_t> (*toInt64)(ExtendedBits);
};

const ExtendedOperations& SoftwareOperations();

// The x87 unit's, or nullptr on a processor without one. Its control word must be
// x87::kMaskedControlWord while they are used.
const ExtendedOperations* CoprocessorOperations();

}  // namespace lexdrill
