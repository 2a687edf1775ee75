// Extended arithmetic in integer code alone: the x87 80-bit format, with the results and the
// faults the x87 unit gives under the program's settings (round to nearest, ties to even, a
// 64-bit significand; invalid operation, division by zero and overflow reported), so that a
// processor without the unit computes what one with it does, bit for bit.
//
// Canonical encodings only: normals with the integer bit set, denormals and zeros with
// exponent 0 and the integer bit clear, infinities and NaNs with exponent 7FFF and the integer
// bit set. Denormal operands count by their value; denormal, underflow and precision are not
// reported. A result too small for its format is rounded at the precision left to it (gradual
// underflow); one whose rounded magnitude passes the format's largest finite value is an
// infinity with the overflow fault.
//
// NaNs: a signalling NaN operand is invalid and comes out quieted (bit 62 set, the rest kept).
// Of two NaN operands the quiet one wins over a signalling one; of two of the same kind, the
// larger significand, and with equal significands the positive one. An invalid operation
// without a NaN operand gives the real indefinite (sign 1, exponent 7FFF, significand
// C000000000000000).
#pragma once

#include <cstdint>

#include "extended/extended_bits.h"

namespace lexdrill::soft {

Faulted<ExtendedBits> FromSingleBits(std::uint32_t bits);   // exact; SNaN -> invalid
Faulted<ExtendedBits> FromInt64(std::int64_t value);        // exact
Faulted<ExtendedBits> FromUint64(std::uint64_t value);      // exact
Faulted<ExtendedBits> Add(ExtendedBits a, ExtendedBits b);  // a + b, rounded to 64 bits
Faulted<ExtendedBits> Subtract(ExtendedBits a, ExtendedBits b);
Faulted<ExtendedBits> Multiply(ExtendedBits a, ExtendedBits b);
Faulted<ExtendedBits> Divide(ExtendedBits a, ExtendedBits b);
Faulted<Ordering> Compare(ExtendedBits a, ExtendedBits b);  // invalid only for SNaN
Faulted<ExtendedBits> RoundToIntegral(ExtendedBits a);      // nearest, ties to even
Faulted<std::uint32_t> ToSingleBits(ExtendedBits a);        // nearest/even
Faulted<std::uint64_t> ToDoubleBits(ExtendedBits a);        // nearest/even
// Nearest/even; out of range or NaN -> invalid, 0x8000000000000000
Faulted<std::int64_t> ToInt64(ExtendedBits a);

}  // namespace lexdrill::soft
