// The software Extended arithmetic alone, on any processor: tables of operands with the bits
// and faults the x87 unit gives for them (taken from the unit once), over the kinds of case
// where its rules are easiest to get wrong, and the percentages the drill shows.
#include "extended/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "extended/extended_bits.h"
#include "support/extended_paths.h"

namespace lexdrill::testing {
namespace {

using fault::kDivideByZero;
using fault::kInvalid;
using fault::kOverflow;

constexpr ExtendedOp kFromSingle = ExtendedOp::FromSingleBits;
constexpr ExtendedOp kFromInt64 = ExtendedOp::FromInt64;
constexpr ExtendedOp kFromUint64 = ExtendedOp::FromUint64;
constexpr ExtendedOp kAdd = ExtendedOp::Add;
constexpr ExtendedOp kSubtract = ExtendedOp::Subtract;
constexpr ExtendedOp kMultiply = ExtendedOp::Multiply;
constexpr ExtendedOp kDivide = ExtendedOp::Divide;
constexpr ExtendedOp kCompare = ExtendedOp::Compare;
constexpr ExtendedOp kRoundToIntegral = ExtendedOp::RoundToIntegral;
constexpr ExtendedOp kToSingle = ExtendedOp::ToSingleBits;
constexpr ExtendedOp kToDouble = ExtendedOp::ToDoubleBits;
constexpr ExtendedOp kToInt64 = ExtendedOp::ToInt64;

// An Extended result, a single's, double's or integer's bits, an ordering; with its faults.
constexpr OpOutcome Is(ExtendedBits result, std::uint8_t faults = 0) {
  return {result.significand, result.signExponent, faults};
}

constexpr OpOutcome Bits(std::uint64_t bits, std::uint8_t faults = 0) {
  return {bits, 0, faults};
}

constexpr OpOutcome Order(Ordering ordering, std::uint8_t faults = 0) {
  return {static_cast<std::uint64_t>(ordering), 0, faults};
}

struct BinaryRow {
  ExtendedOp op;
  ExtendedBits a;
  ExtendedBits b;
  OpOutcome expected;
};

struct UnaryRow {
  ExtendedOp op;
  ExtendedBits a;
  OpOutcome expected;
};

TEST(SoftExtendedTest, ArithmeticAndComparisons) {
  const BinaryRow rows[] = {
      // 1 + 2^-64: a tie, to even
      {kAdd, kOne, TwoTo(-64), Is(X(0x3FFF, 0x8000000000000000))},
      // (1 + 2^-63) + 2^-64: a tie, up to even
      {kAdd, X(0x3FFF, 0x8000000000000001), TwoTo(-64), Is(X(0x3FFF, 0x8000000000000002))},
      // 1 + 2^-64 + 2^-127: just above the tie
      {kAdd, kOne, X(0x3FBF, 0x8000000000000001), Is(X(0x3FFF, 0x8000000000000001))},
      // (2 - 2^-63) + 2^-64: carries into 2
      {kAdd, X(0x3FFF, 0xFFFFFFFFFFFFFFFF), TwoTo(-64), Is(X(0x4000, 0x8000000000000000))},
      // 1 - 2^-65: the lower binade's tie
      {kSubtract, kOne, TwoTo(-65), Is(X(0x3FFF, 0x8000000000000000))},
      // (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64: to even
      {kMultiply, X(0x3FFF, 0x8000000080000000), X(0x3FFF, 0x8000000080000000),
       Is(X(0x3FFF, 0x8000000100000000))},
      // 1 / 3
      {kDivide, kOne, kThree, Is(X(0x3FFD, 0xAAAAAAAAAAAAAAAB))},
      // 1 + 2^-24 + 2^-70 rounds to 1 + 2^-24, a tie for the store to a single
      {kAdd, X(0x3FFF, 0x8000008000000000), TwoTo(-70), Is(X(0x3FFF, 0x8000008000000000))},
      // 2^-16382 * 1/2: a denormal
      {kMultiply, kMinNormal, kHalf, Is(X(0x0000, 0x4000000000000000))},
      // 2^-16382 * (1 - 2^-64): a tie, to 2^-16382
      {kMultiply, kMinNormal, X(0x3FFE, 0xFFFFFFFFFFFFFFFF), Is(X(0x0001, 0x8000000000000000))},
      // the least denormal / 2: a tie, to 0
      {kDivide, kMinDenormal, kTwo, Is(X(0x0000, 0x0000000000000000))},
      // 3 denormal units / 2: a tie, to 2
      {kDivide, X(0x0000, 3), kTwo, Is(X(0x0000, 0x0000000000000002))},
      // the largest denormal + the least: normal
      {kAdd, kMaxDenormal, kMinDenormal, Is(X(0x0001, 0x8000000000000000))},
      // the largest + half its ulp: overflow
      {kAdd, kMaxFinite, X(0x7FBE, kIntegerBit), Is(X(0x7FFF, 0x8000000000000000), kOverflow)},
      // the largest + less than half its ulp: the largest
      {kAdd, kMaxFinite, X(0x7FBD, 0xFFFFFFFFFFFFFFFF), Is(X(0x7FFE, 0xFFFFFFFFFFFFFFFF))},
      // -the largest * 2: overflow
      {kMultiply, Negated(kMaxFinite), kTwo, Is(X(0xFFFF, 0x8000000000000000), kOverflow)},
      // +0 + -0 = +0
      {kAdd, kPlusZero, kMinusZero, Is(X(0x0000, 0x0000000000000000))},
      // -0 + -0 = -0
      {kAdd, kMinusZero, kMinusZero, Is(X(0x8000, 0x0000000000000000))},
      // -0 - +0 = -0
      {kSubtract, kMinusZero, kPlusZero, Is(X(0x8000, 0x0000000000000000))},
      // x - x = +0, also for a negative x
      {kSubtract, Negated(kThree), Negated(kThree), Is(X(0x0000, 0x0000000000000000))},
      // -0 * 3 = -0
      {kMultiply, kMinusZero, kThree, Is(X(0x8000, 0x0000000000000000))},
      // a negative underflow to -0
      {kMultiply, Negated(kMinDenormal), kHalf, Is(X(0x8000, 0x0000000000000000))},
      // 1 / -0: -infinity, division by zero
      {kDivide, kOne, kMinusZero, Is(X(0xFFFF, 0x8000000000000000), kDivideByZero)},
      // infinity / 0: infinity, no fault
      {kDivide, kInfinity, kPlusZero, Is(X(0x7FFF, 0x8000000000000000))},
      // 0 / 0: invalid
      {kDivide, kPlusZero, kMinusZero, Is(X(0xFFFF, 0xC000000000000000), kInvalid)},
      // inf - inf: invalid
      {kSubtract, kInfinity, kInfinity, Is(X(0xFFFF, 0xC000000000000000), kInvalid)},
      // 0 * -inf: invalid
      {kMultiply, kPlusZero, kMinusInfinity, Is(X(0xFFFF, 0xC000000000000000), kInvalid)},
      // inf / inf: invalid
      {kDivide, kMinusInfinity, kInfinity, Is(X(0xFFFF, 0xC000000000000000), kInvalid)},
      // a signalling NaN with a number: quieted, invalid
      {kAdd, kOne, kSignallingNan, Is(X(0x7FFF, 0xC000000000000001), kInvalid)},
      // a quiet NaN beats a signalling one
      {kMultiply, kSignallingNanLarge, kQuietNanPayload,
       Is(X(0x7FFF, 0xC000000000001234), kInvalid)},
      // of two quiet NaNs the larger significand
      {kSubtract, X(0x7FFF, 0xC000000000000001), X(0xFFFF, 0xC000000000000002),
       Is(X(0xFFFF, 0xC000000000000002))},
      // equal significands: the positive one
      {kDivide, kMinusQuietNanPayload, kQuietNanPayload, Is(X(0x7FFF, 0xC000000000001234))},
      // +0 = -0
      {kCompare, kPlusZero, kMinusZero, Order(Ordering::Equal)},
      // -infinity < -the largest
      {kCompare, kMinusInfinity, Negated(kMaxFinite), Order(Ordering::Less)},
      // the largest denormal < the least normal
      {kCompare, kMaxDenormal, kMinNormal, Order(Ordering::Less)},
      // a quiet NaN: unordered, no fault
      {kCompare, kOne, kQuietNan, Order(Ordering::Unordered)},
      // a signalling NaN: unordered, invalid
      {kCompare, kSignallingNan, kOne, Order(Ordering::Unordered, kInvalid)},
  };
  for (const BinaryRow& row : rows) {
    EXPECT_EQ(RunOp(kSoftPath, row.op, row.a, row.b), row.expected)
        << Describe(row.op, row.a, row.b);
  }
}

TEST(SoftExtendedTest, ConversionsWholeNumbersAndStores) {
  const UnaryRow rows[] = {
      // a subnormal single
      {kFromSingle, SingleOperand(0x807FFFFF), Is(X(0xBF80, 0xFFFFFE0000000000))},
      // a signalling single NaN is quieted
      {kFromSingle, SingleOperand(0xFFA00001), Is(X(0xFFFF, 0xE000010000000000), kInvalid)},
      // -2^63
      {kFromInt64, IntegerOperand(0x8000000000000000), Is(X(0xC03E, 0x8000000000000000))},
      // 2^64 - 1
      {kFromUint64, IntegerOperand(0xFFFFFFFFFFFFFFFF), Is(X(0x403E, 0xFFFFFFFFFFFFFFFF))},
      // single: 1 + 2^-24, a tie, to even, 1; also the store of the sum 1 + 2^-24 + 2^-70, which
      // rounded to it first (rounded once, that sum would give 1 + 2^-23)
      {kToSingle, X(0x3FFF, 0x8000008000000000), Bits(0x3F800000)},
      // single: 1 + 3 * 2^-24, a tie, up to even
      {kToSingle, X(0x3FFF, 0x8000018000000000), Bits(0x3F800002)},
      // single: 1 + 2^-24 + 2^-63, just above the tie
      {kToSingle, X(0x3FFF, 0x8000008000000001), Bits(0x3F800001)},
      // double: 1 + 2^-53, a tie, to even
      {kToDouble, X(0x3FFF, 0x8000000000000400), Bits(0x3FF0000000000000)},
      // double: 1 + 2^-53 + 2^-63, just above the tie
      {kToDouble, X(0x3FFF, 0x8000000000000401), Bits(0x3FF0000000000001)},
      // single: 2^-149
      {kToSingle, TwoTo(-149), Bits(0x00000001)},
      // single: 2^-150, a tie, to 0
      {kToSingle, TwoTo(-150), Bits(0x00000000)},
      // single: 3 * 2^-150, a tie, to 2 * 2^-149
      {kToSingle, X(0x3F6A, 0xC000000000000000), Bits(0x00000002)},
      // single: 2^-126 - 2^-150 rounds to the least normal
      {kToSingle, X(0x3F80, 0xFFFFFF0000000000), Bits(0x00800000)},
      // double: 3 * 2^-1075, a tie, to 2 * 2^-1074
      {kToDouble, X(0x3BCD, 0xC000000000000000), Bits(0x0000000000000002)},
      // double: -2^-1075, a tie, to -0
      {kToDouble, Negated(TwoTo(-1075)), Bits(0x8000000000000000)},
      // double: 2^-1022 - 2^-1075 rounds to the least normal
      {kToDouble, X(0x3C00, 0xFFFFFFFFFFFFF800), Bits(0x0010000000000000)},
      // single: the largest + half its ulp: overflow
      {kToSingle, X(0x407E, 0xFFFFFF8000000000), Bits(0x7F800000, kOverflow)},
      // single: just below that: the largest
      {kToSingle, X(0x407E, 0xFFFFFF7FFFFFFFFF), Bits(0x7F7FFFFF)},
      // double: -(the largest + half its ulp): overflow, to -infinity
      {kToDouble, X(0xC3FE, 0xFFFFFFFFFFFFFC00), Bits(0xFFF0000000000000, kOverflow)},
      // double: just below that: the largest
      {kToDouble, X(0x43FE, 0xFFFFFFFFFFFFFBFF), Bits(0x7FEFFFFFFFFFFFFF)},
      // 2^63 - 1/2 rounds to 2^63: out of range
      {kToInt64, X(0x403D, 0xFFFFFFFFFFFFFFFF), Bits(0x8000000000000000, kInvalid)},
      // -2^63 is in range
      {kToInt64, Negated(TwoTo(63)), Bits(0x8000000000000000)},
      // 2.5 to even, 2
      {kToInt64, X(0x4000, 0xA000000000000000), Bits(0x0000000000000002)},
      // -2.5 to even, -2
      {kRoundToIntegral, X(0xC000, 0xA000000000000000), Is(X(0xC000, 0x8000000000000000))},
      // -0.3 to -0
      {kRoundToIntegral, X(0xBFFD, 0x9999999999999999), Is(X(0x8000, 0x0000000000000000))},
      // single: a NaN keeps the top of its fraction
      {kToSingle, X(0xFFFF, 0xC0000123456789AB), Bits(0xFFC00001)},
      // double: a signalling NaN: quieted, invalid
      {kToDouble, X(0x7FFF, 0x8000000000000001), Bits(0x7FF8000000000000, kInvalid)},
      // a NaN to an integer: invalid
      {kToInt64, kQuietNan, Bits(0x8000000000000000, kInvalid)},
      // a signalling NaN rounded: quieted, invalid
      {kRoundToIntegral, kSignallingNan, Is(X(0x7FFF, 0xC000000000000001), kInvalid)},
  };
  for (const UnaryRow& row : rows) {
    EXPECT_EQ(RunOp(kSoftPath, row.op, row.a, {}), row.expected) << Describe(row.op, row.a, {});
  }
}

// The percentage shown for 0 to 40 points out of 20 pairs (7 points: 17, the stored ratio being
// just below .175), without a fault on the way.
TEST(SoftExtendedTest, DrillPercentages) {
  const int shown[41] = {0,  3,  5,  8,  10, 13, 15, 17, 20, 22, 25, 28, 30, 32,
                         35, 38, 40, 43, 45, 47, 50, 52, 55, 57, 60, 63, 65, 68,
                         70, 73, 75, 77, 80, 82, 85, 88, 90, 93, 95, 98, 100};
  for (int points = 0; points <= 40; ++points) {
    SCOPED_TRACE(points);
    Recorder recorder{&kSoftPath, {}};
    const std::uint32_t percentage = ShownPercentage(recorder, points);
    EXPECT_EQ(percentage, std::bit_cast<std::uint32_t>(static_cast<float>(shown[points])));
    for (const OpOutcome& step : recorder.steps)
      EXPECT_EQ(step.faults, 0);
  }
}

}  // namespace
}  // namespace lexdrill::testing
