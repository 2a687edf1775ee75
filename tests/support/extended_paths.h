// The Extended operations as one table per path (the software arithmetic, the x87 unit) and a
// run of any of them with its result as plain bits, so that the two paths can be held side by
// side on the same operands.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "extended/extended_bits.h"
#include "extended/extended_operations.h"
#include "extended/x87_unit.h"

namespace lexdrill::testing {

enum class ExtendedOp : std::uint8_t {
  FromSingleBits,
  FromInt64,
  FromUint64,
  Add,
  Subtract,
  Multiply,
  Divide,
  Compare,
  RoundToIntegral,
  ToSingleBits,
  ToDoubleBits,
  ToInt64,
};
inline constexpr int kExtendedOpCount = 12;

inline const char* OpName(ExtendedOp op) {
  constexpr const char* kNames[kExtendedOpCount] = {
      "FromSingleBits", "FromInt64", "FromUint64",      "Add",          "Subtract",     "Multiply",
      "Divide",         "Compare",   "RoundToIntegral", "ToSingleBits", "ToDoubleBits", "ToInt64"};
  return kNames[static_cast<int>(op)];
}

// How many operands an operation takes from a and b (the conversions into Extended take
// theirs from a.significand: a single's bits in its low half, or a 64-bit integer).
inline int OperandCount(ExtendedOp op) {
  switch (op) {
    case ExtendedOp::Add:
    case ExtendedOp::Subtract:
    case ExtendedOp::Multiply:
    case ExtendedOp::Divide:
    case ExtendedOp::Compare:
      return 2;
    default:
      return 1;
  }
}

// The paths are the program's own operation tables.
using ExtendedPath = ExtendedOperations;

inline const ExtendedPath kSoftPath = SoftwareOperations();

// The x87 unit's path, or null on a processor without one. Its control word must be
// x87::kMaskedControlWord while it is used.
inline const ExtendedPath* UnitPath() {
  return CoprocessorOperations();
}

// What an operation gave: an Extended in bits and high (its significand and sign/exponent), a
// single, double or 64-bit integer in bits alone, an Ordering as its number; and its faults.
struct OpOutcome {
  std::uint64_t bits = 0;
  std::uint16_t high = 0;
  std::uint8_t faults = 0;
  bool operator==(const OpOutcome&) const = default;
};

inline OpOutcome OutcomeOf(Faulted<ExtendedBits> r) {
  return {r.value.significand, r.value.signExponent, r.faults};
}

template <class T>
OpOutcome OutcomeOf(Faulted<T> r) {
  return {static_cast<std::uint64_t>(r.value), 0, r.faults};
}

inline OpOutcome RunOp(const ExtendedPath& path, ExtendedOp op, ExtendedBits a, ExtendedBits b) {
  switch (op) {
    case ExtendedOp::FromSingleBits:
      return OutcomeOf(path.fromSingleBits(static_cast<std::uint32_t>(a.significand)));
    case ExtendedOp::FromInt64:
      return OutcomeOf(path.fromInt64(static_cast<std::int64_t>(a.significand)));
    case ExtendedOp::FromUint64:
      return OutcomeOf(path.fromUint64(a.significand));
    case ExtendedOp::Add:
      return OutcomeOf(path.add(a, b));
    case ExtendedOp::Subtract:
      return OutcomeOf(path.subtract(a, b));
    case ExtendedOp::Multiply:
      return OutcomeOf(path.multiply(a, b));
    case ExtendedOp::Divide:
      return OutcomeOf(path.divide(a, b));
    case ExtendedOp::Compare:
      return OutcomeOf(path.compare(a, b));
    case ExtendedOp::RoundToIntegral:
      return OutcomeOf(path.roundToIntegral(a));
    case ExtendedOp::ToSingleBits:
      return OutcomeOf(path.toSingleBits(a));
    case ExtendedOp::ToDoubleBits:
      return OutcomeOf(path.toDoubleBits(a));
    case ExtendedOp::ToInt64:
      return OutcomeOf(path.toInt64(a));
  }
  return {};
}

// Bits as the tables write them: sign/exponent, then significand, in hex.
inline std::string Hex(ExtendedBits a) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", a.signExponent,
                static_cast<unsigned long long>(a.significand));
  return text;
}

inline std::string Describe(ExtendedOp op, ExtendedBits a, ExtendedBits b) {
  std::string text = std::string(OpName(op)) + "(" + Hex(a);
  if (OperandCount(op) == 2) text += ", " + Hex(b);
  return text + ")";
}

inline void PrintTo(const OpOutcome& outcome, std::ostream* out) {
  char text[48];
  std::snprintf(text, sizeof text, "%04X:%016llX faults %02X", outcome.high,
                static_cast<unsigned long long>(outcome.bits), outcome.faults);
  *out << text;
}

// Operands as the tables write them: sign and exponent, then the significand.
constexpr ExtendedBits X(std::uint16_t signExponent, std::uint64_t significand) {
  return {significand, signExponent};
}

// The exponent bias and the explicit integer bit of the extended format.
constexpr int kExponentBias = 16383;
constexpr std::uint64_t kIntegerBit = 0x8000000000000000;

// Named operands.
constexpr ExtendedBits kPlusZero = X(0x0000, 0);
constexpr ExtendedBits kMinusZero = X(0x8000, 0);
constexpr ExtendedBits kOne = X(0x3FFF, kIntegerBit);
constexpr ExtendedBits kMinusOne = X(0xBFFF, kIntegerBit);
constexpr ExtendedBits kTwo = X(0x4000, kIntegerBit);
constexpr ExtendedBits kThree = X(0x4000, 0xC000000000000000);
constexpr ExtendedBits kHalf = X(0x3FFE, kIntegerBit);
constexpr ExtendedBits kMinDenormal = X(0x0000, 1);
constexpr ExtendedBits kMaxDenormal = X(0x0000, 0x7FFFFFFFFFFFFFFF);
constexpr ExtendedBits kMinNormal = X(0x0001, kIntegerBit);
constexpr ExtendedBits kMaxFinite = X(0x7FFE, 0xFFFFFFFFFFFFFFFF);
constexpr ExtendedBits kInfinity = X(0x7FFF, kIntegerBit);
constexpr ExtendedBits kMinusInfinity = X(0xFFFF, kIntegerBit);
constexpr ExtendedBits kQuietNan = X(0x7FFF, 0xC000000000000000);
constexpr ExtendedBits kIndefinite = X(0xFFFF, 0xC000000000000000);
constexpr ExtendedBits kQuietNanPayload = X(0x7FFF, 0xC000000000001234);
constexpr ExtendedBits kMinusQuietNanPayload = X(0xFFFF, 0xC000000000001234);
constexpr ExtendedBits kSignallingNan = X(0x7FFF, 0x8000000000000001);
constexpr ExtendedBits kMinusSignallingNan = X(0xFFFF, 0x8000000000000001);
constexpr ExtendedBits kSignallingNanLarge = X(0xFFFF, 0xBFFFFFFFFFFFFFFF);

// 2^k for a normal power.
constexpr ExtendedBits TwoTo(int k) {
  return X(static_cast<std::uint16_t>(k + kExponentBias), kIntegerBit);
}

constexpr ExtendedBits Negated(ExtendedBits a) {
  return X(static_cast<std::uint16_t>(a.signExponent ^ 0x8000), a.significand);
}

// The operand of a conversion from a single or a 64-bit integer.
constexpr ExtendedBits SingleOperand(std::uint32_t bits) {
  return {bits, 0};
}
constexpr ExtendedBits IntegerOperand(std::uint64_t bits) {
  return {bits, 0};
}

constexpr ExtendedBits ValueOf(const OpOutcome& outcome) {
  return {outcome.bits, outcome.high};
}

// A computation of several steps on one path, every step's outcome kept, so that two paths
// can be compared step by step.
struct Recorder {
  const ExtendedPath* path = nullptr;
  std::vector<OpOutcome> steps;
};

inline OpOutcome Step(Recorder& recorder, ExtendedOp op, ExtendedBits a, ExtendedBits b = {}) {
  recorder.steps.push_back(RunOp(*recorder.path, op, a, b));
  return recorder.steps.back();
}

// The percentage the drill shows for points out of 20 pairs, computed as the drill does: the
// ratio points / (20 * 2) stored as a single, then floor(ratio * 100 + 0.5) stored as a single,
// floor being the nearest whole number, less one when that is above. A single's bits.
inline std::uint32_t ShownPercentage(Recorder& recorder, int points) {
  const auto widen = [&](std::uint32_t single) {
    return ValueOf(Step(recorder, ExtendedOp::FromSingleBits, SingleOperand(single)));
  };
  const auto integer = [&](std::int64_t value) {
    return ValueOf(
        Step(recorder, ExtendedOp::FromInt64, IntegerOperand(static_cast<std::uint64_t>(value))));
  };
  const ExtendedBits pairs = ValueOf(
      Step(recorder, ExtendedOp::Multiply, widen(std::bit_cast<std::uint32_t>(20.0f)), integer(2)));
  const ExtendedBits quotient =
      ValueOf(Step(recorder, ExtendedOp::Divide,
                   widen(std::bit_cast<std::uint32_t>(static_cast<float>(points))), pairs));
  const auto ratio =
      static_cast<std::uint32_t>(Step(recorder, ExtendedOp::ToSingleBits, quotient).bits);

  const ExtendedBits scaled =
      ValueOf(Step(recorder, ExtendedOp::Multiply, widen(ratio), integer(100)));
  const ExtendedBits sum = ValueOf(Step(recorder, ExtendedOp::Add, scaled, kHalf));
  ExtendedBits floor = ValueOf(Step(recorder, ExtendedOp::RoundToIntegral, sum));
  const auto above = static_cast<Ordering>(Step(recorder, ExtendedOp::Compare, floor, sum).bits);
  if (above == Ordering::Greater) {
    floor = ValueOf(Step(recorder, ExtendedOp::Subtract, floor, integer(1)));
  }
  return static_cast<std::uint32_t>(Step(recorder, ExtendedOp::ToSingleBits, floor).bits);
}

}  // namespace lexdrill::testing
