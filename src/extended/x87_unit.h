// Extended arithmetic done on the x87 unit itself, one instruction per operation, with the
// faults read back from the status word instead of taken as a signal.
//
// Each operation loads its operands from memory, runs its instruction, stores the result to
// memory, reads the status word and clears it: no x87 value lives in a register between two
// operations, so the optimiser cannot move work into or out of them. The control word is set
// once (SetControlWord(kMaskedControlWord)) before any of them runs.
//
// Only x86-64 has the unit. Elsewhere kAvailable is false and the functions are declared but
// not defined: name them only under `if constexpr (kAvailable)`.
#pragma once

#include <cstdint>

#include "extended/extended_bits.h"

namespace lexdrill::x87 {

#if defined(__x86_64__)
inline constexpr bool kAvailable = true;
#else
inline constexpr bool kAvailable = false;
#endif

// The program's own settings, 0x1332 (round to nearest, 64-bit significand, affine infinity),
// with invalid operation, division by zero and overflow masked as well: the unit then gives
// their default results (indefinite, infinity) and leaves the fault in the status word, where
// each operation reads it. Denormal, underflow and precision stay masked and are not reported.
inline constexpr std::uint16_t kMaskedControlWord = 0x133F;
// The system's own, put back at the end: every fault masked, 64-bit significand, round to
// nearest.
inline constexpr std::uint16_t kSystemControlWord = 0x037F;

// Clears pending faults and loads the control word.
void SetControlWord(std::uint16_t word);

// The control word now in force.
std::uint16_t ControlWord();

// Whether the control word now in force is `word`, the reserved bit aside.
bool ControlWordIs(std::uint16_t word);

Faulted<ExtendedBits> FromSingleBits(std::uint32_t bits);   // fld m32: exact; SNaN -> invalid
Faulted<ExtendedBits> FromInt64(std::int64_t value);        // fild: exact
Faulted<ExtendedBits> FromUint64(std::uint64_t value);      // fild, then 2^64 added back
Faulted<ExtendedBits> Add(ExtendedBits a, ExtendedBits b);  // a + b, rounded to 64 bits
Faulted<ExtendedBits> Subtract(ExtendedBits a, ExtendedBits b);
Faulted<ExtendedBits> Multiply(ExtendedBits a, ExtendedBits b);
Faulted<ExtendedBits> Divide(ExtendedBits a, ExtendedBits b);
Faulted<Ordering> Compare(ExtendedBits a, ExtendedBits b);  // fucomi: invalid only for SNaN
Faulted<ExtendedBits> RoundToIntegral(ExtendedBits a);      // frndint, nearest, ties to even
Faulted<std::uint32_t> ToSingleBits(ExtendedBits a);        // fstp m32, nearest/even
Faulted<std::uint64_t> ToDoubleBits(ExtendedBits a);        // fstp m64, nearest/even
// fistp m64, nearest/even; out of range or NaN -> invalid, 0x8000000000000000
Faulted<std::int64_t> ToInt64(ExtendedBits a);

}  // namespace lexdrill::x87
