// Single arithmetic: IEEE binary32 variables, expressions at a 64-bit significand.
//
// Every numeric variable of the drill is a Single. Every expression is evaluated in Extended
// (the 80-bit format: 64-bit significand, 15-bit exponent, round to nearest with ties to even)
// and rounded to Single only when it is stored. The two types make that the only way: a Single
// has no arithmetic of its own, Widen is the one way into an expression and Store the one way
// out. Constants of an expression are whole numbers (exact) or Singles.
//
// The arithmetic is done by the processor's 80-bit unit where the build has one and NO87 is
// not set, and in software otherwise; the results are the same bit for bit. A faulting
// operation raises its run-time error at once: invalid operation (0/0 among them) and overflow
// raise "Overflow" (6), division of a non-zero number by zero "Division by zero" (11);
// denormal, underflow and precision raise nothing.
#pragma once

#include <cstdint>

#include "extended/extended_bits.h"

namespace lexdrill {

// Who does the arithmetic.
enum class ArithmeticUnit : std::uint8_t { Coprocessor, Software };

// Whether the build has an 80-bit unit (x86-64 does; arm64 and the others do not).
bool CoprocessorAvailable();

// Start-up: the unit to use from now on. The coprocessor is set to the arithmetic's control
// settings first; false when that fails (then nothing changes). Software always succeeds.
bool SelectArithmetic(ArithmeticUnit unit);
ArithmeticUnit SelectedArithmetic();

// Start-up and every error report: the coprocessor, when in use, back to those settings.
void ResetArithmetic();

// The end of the run: the coprocessor, when in use, back to the system's own settings.
void ShutDownArithmetic();

// A binary32 value. It is only stored and read; arithmetic goes through Widen and Store.
class Single {
 public:
  constexpr Single() = default;  // +0
  static constexpr Single FromBits(std::uint32_t bits) {
    Single value;
    value.bits_ = bits;
    return value;
  }
  constexpr std::uint32_t Bits() const { return bits_; }

 private:
  std::uint32_t bits_ = 0;
};

// A value of an expression.
class Extended {
 public:
  constexpr Extended() = default;  // +0
  // A whole number in an expression: exact.
  Extended(int whole);  // NOLINT(google-explicit-constructor): 2 - x reads as it should
  static Extended FromUint64(std::uint64_t whole);
  static constexpr Extended FromBits(ExtendedBits bits) {
    Extended value;
    value.bits_ = bits;
    return value;
  }
  constexpr ExtendedBits Bits() const { return bits_; }

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  // Comparisons; a comparison with a NaN is false (none can arise: the operation that would
  // give one faults first).
  friend bool operator==(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator>(Extended a, Extended b);
  friend bool operator<=(Extended a, Extended b);
  friend bool operator>=(Extended a, Extended b);

 private:
  ExtendedBits bits_{};
};

// The one way into an expression: exact.
Extended Widen(Single value);

// The one way out: rounded to the nearest Single, ties to even (a 64-bit result rounded once
// more, as the unit's store does). A value beyond the Single range raises "Overflow".
Single Store(Extended value);

// Rounded to the nearest double, ties to even, for the number reading; the caller checks the
// range first.
double StoreDouble(Extended value);

// Largest whole number not above value.
Extended Floor(Extended value);

// Nearest whole number, ties to even (the rounding of a Single used as an index).
long RoundToWhole(Extended value);

}  // namespace lexdrill
