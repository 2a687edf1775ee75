// The software Extended arithmetic against the x87 unit: every operation on both, on the same
// operands, must give the same bits and the same faults. Random operands from a fixed seed,
// then tables of the cases where the unit's rules are easiest to get wrong, then the drill's
// own computations (its percentages and its number reading) step by step.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "extended/extended_bits.h"
#include "extended/x87_unit.h"
#include "support/extended_paths.h"

namespace lexdrill::testing {
namespace {

struct Case {
  ExtendedOp op;
  ExtendedBits a;
  ExtendedBits b = {};
};

class ExtendedDifferentialTest : public ::testing::Test {
 public:
  void SetUp() override {
    if constexpr (x87::kAvailable) {
      savedControlWord = x87::ControlWord();
      x87::SetControlWord(x87::kMaskedControlWord);
    } else {
      GTEST_SKIP() << "this processor has no x87 unit";
    }
  }

  void TearDown() override {
    if constexpr (x87::kAvailable) x87::SetControlWord(savedControlWord);
  }

  // Runs one operation on both paths; a difference is a failure naming the operation and its
  // operands (only the first few of a long run are reported).
  void ExpectSame(ExtendedOp op, ExtendedBits a, ExtendedBits b = {}) {
    const OpOutcome soft = RunOp(kSoftPath, op, a, b);
    const OpOutcome unit = RunOp(*UnitPath(), op, a, b);
    if (soft == unit) return;
    if (++differences <= 12) {
      ADD_FAILURE() << Describe(op, a, b) << ": soft " << ::testing::PrintToString(soft)
                    << ", unit " << ::testing::PrintToString(unit);
    }
  }

  void ExpectSame(const std::vector<Case>& cases) {
    for (const Case& c : cases)
      ExpectSame(c.op, c.a, c.b);
  }

  // The same computation on both paths, step by step.
  template <class Computation>
  void ExpectSameSteps(const std::string& what, Computation computation) {
    Recorder soft{&kSoftPath, {}};
    Recorder unit{UnitPath(), {}};
    computation(soft);
    computation(unit);
    ASSERT_EQ(soft.steps.size(), unit.steps.size()) << what;
    for (std::size_t i = 0; i < soft.steps.size(); ++i) {
      if (soft.steps[i] == unit.steps[i]) continue;
      ADD_FAILURE() << what << ", step " << i << ": soft "
                    << ::testing::PrintToString(soft.steps[i]) << ", unit "
                    << ::testing::PrintToString(unit.steps[i]);
      return;
    }
  }

 protected:
  std::uint16_t savedControlWord = 0;
  int differences = 0;
};

// ---- Random operands ----

using Random = std::mt19937_64;

// An operand of sign, unbiased exponent and significand, made canonical: below the least
// normal exponent it is shifted into a denormal (or a zero), above the largest it is the
// largest finite exponent's.
ExtendedBits MakeOperand(bool negative, int exponent, std::uint64_t significand) {
  const std::uint16_t sign = negative ? 0x8000 : 0;
  int field = exponent + kExponentBias;
  significand |= kIntegerBit;
  if (field <= 0) {
    const int shift = 1 - field;
    significand = shift >= 64 ? 0 : significand >> shift;
    field = 0;
  }
  if (field > 0x7FFE) field = 0x7FFE;
  return X(static_cast<std::uint16_t>(sign | field), significand);
}

// Random bits, or long runs of ones and zeros (which make ties, carries and cancellations far
// likelier), or a power of two with a bit or two more.
std::uint64_t RandomSignificand(Random& random) {
  switch (random() % 4) {
    case 0: {
      std::uint64_t runs = (random() & 1) != 0 ? ~std::uint64_t{0} : 0;
      for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips) {
        runs ^= ~std::uint64_t{0} >> (random() % 64);
      }
      return runs;
    }
    case 1:
      return kIntegerBit | (std::uint64_t{1} << (random() % 64)) | (random() & 1);
    default:
      return random();
  }
}

// The special operands: zeros, infinities, NaNs, and the ends of the denormal and finite
// ranges.
constexpr std::array kSpecials = {
    kPlusZero,
    kMinusZero,
    kOne,
    kMinusOne,
    kThree,
    kHalf,
    kMinDenormal,
    Negated(kMaxDenormal),
    kMinNormal,
    kMaxFinite,
    Negated(kMaxFinite),
    kInfinity,
    kMinusInfinity,
    kQuietNan,
    Negated(kQuietNan),
    kIndefinite,
    kQuietNanPayload,
    kSignallingNan,
    kSignallingNanLarge,
};

// Any canonical encoding: an exponent field anywhere, the specials now and then.
ExtendedBits WideOperand(Random& random) {
  if (random() % 16 == 0) return kSpecials[random() % kSpecials.size()];
  const int field = static_cast<int>(random() % 0x8000);
  std::uint64_t significand = RandomSignificand(random);
  if (field == 0) {
    significand &= ~kIntegerBit;
  } else {
    significand |= kIntegerBit;
  }
  if (field == 0x7FFF && random() % 2 == 0) significand = kIntegerBit;  // an infinity
  return X(static_cast<std::uint16_t>(((random() & 1) << 15) | field), significand);
}

// Exponents where results change kind: the extended denormal range and overflow, the
// single's and double's subnormal ranges and overflow, the 64-bit integers' end, one and one
// half.
constexpr std::array kInterestingExponents = {-16445, -16382, 16383, -149, -126, 127, 128, -1074,
                                              -1022,  1023,   1024,  62,   63,   0,   -1,  -64};

int NearInteresting(Random& random) {
  const int centre = kInterestingExponents[random() % kInterestingExponents.size()];
  const int spread = random() % 4 == 0 ? 140 : 6;
  return centre + static_cast<int>(random() % (spread + 1)) - spread / 2;
}

int ExponentOf(ExtendedBits a) {
  const int field = a.signExponent & 0x7FFF;
  return (field == 0 ? 1 : field) - kExponentBias;
}

struct Pair {
  ExtendedBits a;
  ExtendedBits b;
};

// a near an interesting exponent; b near a (cancellation, equality), or just below a's last
// place (ties of a sum), or such that a * b or a / b lands near an interesting exponent.
Pair ClusteredPair(Random& random) {
  const bool negative = (random() & 1) != 0;
  const ExtendedBits a = MakeOperand(negative, NearInteresting(random), RandomSignificand(random));
  const int ea = ExponentOf(a);
  const bool bNegative = (random() & 1) != 0;
  const int small = static_cast<int>(random() % 5) - 2;
  switch (random() % 5) {
    case 0: {
      std::uint64_t near = a.significand + static_cast<std::uint64_t>(small);
      if (random() % 2 == 0) near = a.significand ^ (random() >> (random() % 64));
      return {a, MakeOperand(bNegative, ea + (random() % 3 == 0 ? small : 0), near)};
    }
    case 1:
      return {a, MakeOperand(bNegative, ea - 62 - static_cast<int>(random() % 8),
                             RandomSignificand(random))};
    case 2:
      return {a, MakeOperand(bNegative, NearInteresting(random) - ea, RandomSignificand(random))};
    case 3:
      return {a, MakeOperand(bNegative, ea - NearInteresting(random), RandomSignificand(random))};
    default:
      return {a, kSpecials[random() % kSpecials.size()]};
  }
}

// A single's bits with the exponent field now and then at its ends (subnormals, zeros,
// infinities and NaNs), a 64-bit integer of any length.
std::uint32_t RandomSingle(Random& random) {
  auto bits = static_cast<std::uint32_t>(random());
  if (random() % 4 == 0) bits &= 0x807FFFFF;
  if (random() % 4 == 0) bits |= 0x7F800000;
  return bits;
}

std::uint64_t RandomInteger(Random& random) {
  return random() >> (random() % 64);
}

constexpr std::array kBinaryOps = {ExtendedOp::Add, ExtendedOp::Subtract, ExtendedOp::Multiply,
                                   ExtendedOp::Divide, ExtendedOp::Compare};
constexpr std::array kUnaryOps = {ExtendedOp::RoundToIntegral, ExtendedOp::ToSingleBits,
                                  ExtendedOp::ToDoubleBits, ExtendedOp::ToInt64};

// Every operation on one pair, and the conversions into Extended on a single and on integers
// drawn alongside.
void ExpectSameEverywhere(ExtendedDifferentialTest& test, Random& random, Pair pair) {
  test.ExpectSame(ExtendedOp::FromSingleBits, SingleOperand(RandomSingle(random)));
  const std::uint64_t integer = RandomInteger(random);
  test.ExpectSame(ExtendedOp::FromInt64,
                  IntegerOperand((random() & 1) != 0 ? integer : 0 - integer));
  test.ExpectSame(ExtendedOp::FromUint64, IntegerOperand(RandomInteger(random)));
  for (ExtendedOp op : kBinaryOps)
    test.ExpectSame(op, pair.a, pair.b);
  for (ExtendedOp op : kUnaryOps)
    test.ExpectSame(op, pair.a);
}

TEST_F(ExtendedDifferentialTest, WideRangeOperands) {
  Random random(0x5EED0001);
  for (int i = 0; i < 12000; ++i) {
    ExpectSameEverywhere(*this, random, {WideOperand(random), WideOperand(random)});
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, OperandsNearInterestingExponents) {
  Random random(0x5EED0002);
  for (int i = 0; i < 24000; ++i)
    ExpectSameEverywhere(*this, random, ClusteredPair(random));
  EXPECT_EQ(differences, 0);
}

// ---- Tables ----

// Every special with every special, every way round: 0/0, inf - inf, 0 * inf, inf / inf, x/0,
// the signs of zeros and infinities, which NaN wins.
TEST_F(ExtendedDifferentialTest, SpecialsWithEachOther) {
  for (ExtendedBits a : kSpecials) {
    for (ExtendedBits b : kSpecials) {
      for (ExtendedOp op : kBinaryOps)
        ExpectSame(op, a, b);
    }
    for (ExtendedOp op : kUnaryOps)
      ExpectSame(op, a);
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, TiesAtSixtyFourBits) {
  ExpectSame({
      {ExtendedOp::Add, kOne, TwoTo(-64)},                           // half an ulp: to even, 1
      {ExtendedOp::Add, X(0x3FFF, 0x8000000000000001), TwoTo(-64)},  // odd: up
      {ExtendedOp::Add, kOne, X(0x3FBF, 0x8000000000000001)},        // above half by 2^-127 alone
      {ExtendedOp::Subtract, kOne, X(0x3FBE, 0x8000000000000001)},   // just past the lower tie
      {ExtendedOp::Add, kOne, X(0x3FBE, 0xFFFFFFFFFFFFFFFF)},        // below half
      {ExtendedOp::Add, X(0x3FFF, 0xFFFFFFFFFFFFFFFF), TwoTo(-64)},  // carries to 2
      {ExtendedOp::Subtract, kOne, TwoTo(-65)},                      // the lower binade's tie
      {ExtendedOp::Subtract, kOne, X(0x3FBE, 0xC000000000000000)},   // 1 - 3/4 ulp
      {ExtendedOp::Subtract, kTwo, X(0x3FBF, 0xC000000000000000)},   // 2 - 3/2 of 1's ulp
      {ExtendedOp::Add, kMinusOne, X(0x3FBF, 0x8000000000000000)},   // -1 + half: to even
      {ExtendedOp::Multiply, X(0x3FFF, 0x8000000080000000), X(0x3FFF, 0x8000000080000000)},
      {ExtendedOp::Multiply, X(0x3FFF, 0x8000000080000000), X(0x3FFF, 0x8000000180000000)},
      {ExtendedOp::Multiply, X(0x3FFF, 0xFFFFFFFF00000000), X(0x3FFF, 0xFFFFFFFF00000000)},
      {ExtendedOp::Divide, kOne, kThree},
      {ExtendedOp::Divide, kTwo, kThree},
      {ExtendedOp::Divide, X(0x3FFF, 0xFFFFFFFFFFFFFFFF), X(0x3FFF, 0xFFFFFFFFFFFFFFFE)},
      {ExtendedOp::Divide, kOne, X(0x3FFF, 0xFFFFFFFFFFFFFFFF)},
  });
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, TiesAtTheStores) {
  ExpectSame({
      {ExtendedOp::ToSingleBits, X(0x3FFF, 0x8000008000000000)},  // 1 + 2^-24: to even, 1
      {ExtendedOp::ToSingleBits, X(0x3FFF, 0x8000018000000000)},  // odd: up
      {ExtendedOp::ToSingleBits, X(0x3FFF, 0x8000008000000001)},  // just above
      {ExtendedOp::ToSingleBits, X(0x3FFF, 0x8000007FFFFFFFFF)},  // just below
      {ExtendedOp::ToSingleBits, X(0xBFFF, 0xFFFFFF8000000000)},  // -(2 - 2^-24): carries
      {ExtendedOp::ToDoubleBits, X(0x3FFF, 0x8000000000000400)},  // 1 + 2^-53: to even, 1
      {ExtendedOp::ToDoubleBits, X(0x3FFF, 0x8000000000000C00)},
      {ExtendedOp::ToDoubleBits, X(0x3FFF, 0x8000000000000401)},
      {ExtendedOp::ToDoubleBits, X(0x3FFF, 0x80000000000003FF)},
      {ExtendedOp::ToDoubleBits, X(0xBFFF, 0xFFFFFFFFFFFFFC00)},
      // fistp and frndint: halves to even, the last place of a 64-bit whole number.
      {ExtendedOp::ToInt64, kHalf},
      {ExtendedOp::ToInt64, X(0x3FFF, 0xC000000000000000)},  // 1.5
      {ExtendedOp::ToInt64, X(0x4000, 0xA000000000000000)},  // 2.5
      {ExtendedOp::ToInt64, X(0xC000, 0xA000000000000000)},  // -2.5
      {ExtendedOp::ToInt64, X(0xC000, 0xE000000000000000)},  // -3.5
      {ExtendedOp::ToInt64, X(0x3FFD, 0xFFFFFFFFFFFFFFFF)},  // just below one half
      {ExtendedOp::ToInt64, X(0x403D, 0x8000000000000001)},  // 2^62 + 1/2
      {ExtendedOp::ToInt64, X(0x403D, 0x8000000000000003)},  // 2^62 + 3/2
      {ExtendedOp::RoundToIntegral, kHalf},
      {ExtendedOp::RoundToIntegral, Negated(kHalf)},
      {ExtendedOp::RoundToIntegral, X(0x3FFF, 0xC000000000000000)},
      {ExtendedOp::RoundToIntegral, X(0x4000, 0xA000000000000000)},
      {ExtendedOp::RoundToIntegral, X(0xC000, 0xE000000000000000)},
      {ExtendedOp::RoundToIntegral, X(0x3FFD, 0xFFFFFFFFFFFFFFFF)},
      {ExtendedOp::RoundToIntegral, X(0x403D, 0x8000000000000001)},
      {ExtendedOp::RoundToIntegral, X(0x403D, 0xFFFFFFFFFFFFFFFF)},  // 2^63 - 1/2: to 2^63
      {ExtendedOp::RoundToIntegral, X(0x403E, 0xFFFFFFFFFFFFFFFF)},  // whole already
  });
  EXPECT_EQ(differences, 0);
}

// The arithmetic rounds at 64 bits, the store once more at 24 or 53: a sum just above a
// single's tie that the first rounding puts on the tie, and sums just off it.
TEST_F(ExtendedDifferentialTest, DoubleRoundingThroughTheStore) {
  const std::vector<Pair> sums = {
      {X(0x3FFF, 0x8000008000000000), TwoTo(-70)},           // onto the tie: 1
      {X(0x3FFF, 0x8000008000000000), TwoTo(-64)},           // a 64-bit tie, then a 24
      {X(0x3FFF, 0x8000008000000000), TwoTo(-63)},           // just above: up
      {X(0x3FFF, 0x8000008000000000), Negated(TwoTo(-63))},  // just below
      {X(0x3FFF, 0x8000000000000400), TwoTo(-80)},           // the same for a double
      {X(0x3FFF, 0x8000000000000400), Negated(TwoTo(-80))},
      {X(0x3F6A, 0x8000000000000000), X(0x3F29, 0x8000000000000000)},  // a subnormal single's
  };
  for (const Pair& sum : sums) {
    ExpectSame(ExtendedOp::Add, sum.a, sum.b);
    const ExtendedBits rounded = ValueOf(RunOp(kSoftPath, ExtendedOp::Add, sum.a, sum.b));
    ExpectSame(ExtendedOp::ToSingleBits, rounded);
    ExpectSame(ExtendedOp::ToDoubleBits, rounded);
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, SubnormalSinglesAndDoubles) {
  ExpectSame({
      {ExtendedOp::ToSingleBits, TwoTo(-149)},                    // the least subnormal
      {ExtendedOp::ToSingleBits, TwoTo(-150)},                    // half of it: to even, 0
      {ExtendedOp::ToSingleBits, X(0x3F69, 0x8000000000000001)},  // just above half
      {ExtendedOp::ToSingleBits, X(0x3F6A, 0xC000000000000000)},  // 3/2 of it: to 2
      {ExtendedOp::ToSingleBits, X(0xBF6A, 0xA000000000000000)},  // -5/4 of it: to -1
      {ExtendedOp::ToSingleBits, X(0x3F80, 0xFFFFFE0000000000)},  // the largest subnormal
      {ExtendedOp::ToSingleBits, X(0x3F80, 0xFFFFFF0000000000)},  // rounds to the least normal
      {ExtendedOp::ToSingleBits, X(0x3F80, 0xABCDEF0123456789)},
      {ExtendedOp::ToSingleBits, TwoTo(-151)},
      {ExtendedOp::ToSingleBits, Negated(kMaxDenormal)},
      {ExtendedOp::ToDoubleBits, TwoTo(-1074)},
      {ExtendedOp::ToDoubleBits, TwoTo(-1075)},
      {ExtendedOp::ToDoubleBits, X(0x3BCC, 0x8000000000000001)},
      {ExtendedOp::ToDoubleBits, X(0x3BCD, 0xC000000000000000)},
      {ExtendedOp::ToDoubleBits, X(0x3C00, 0xFFFFFFFFFFFFF000)},  // the largest subnormal
      {ExtendedOp::ToDoubleBits, X(0x3C00, 0xFFFFFFFFFFFFF800)},  // to the least normal
      {ExtendedOp::ToDoubleBits, X(0xBC00, 0x923456789ABCDEF0)},
      {ExtendedOp::ToDoubleBits, kMinDenormal},
  });
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, DenormalExtendedResults) {
  ExpectSame({
      {ExtendedOp::Multiply, kMinNormal, kHalf},                          // exact
      {ExtendedOp::Multiply, kMinNormal, X(0x3FFE, 0xFFFFFFFFFFFFFFFF)},  // a tie: to 2^-16382
      {ExtendedOp::Multiply, kMinNormal, TwoTo(-63)},                     // the least denormal
      {ExtendedOp::Multiply, kMinNormal, TwoTo(-64)},                     // half of it: 0
      {ExtendedOp::Multiply, kMinNormal, X(0x3FBF, 0x8000000000000001)},  // just above half
      {ExtendedOp::Multiply, Negated(kMinNormal), X(0x3FBE, 0xFFFFFFFFFFFFFFFF)},  // to -0
      {ExtendedOp::Multiply, X(0x0000, 3), kHalf},                                 // 3/2: to 2
      {ExtendedOp::Multiply, kMaxDenormal, kMaxDenormal},
      {ExtendedOp::Multiply, X(0x1000, 0x9000000000000000), Negated(X(0x1000, kIntegerBit))},
      {ExtendedOp::Multiply, X(0x2000, 0xFFFFFFFFFFFFFFFF), X(0x2001, 0xFFFFFFFFFFFFFFFF)},
      {ExtendedOp::Multiply, kMaxDenormal, X(0x4000, 0xFFFFFFFFFFFFFFFF)},  // back to normal
      {ExtendedOp::Divide, kMinDenormal, kTwo},
      {ExtendedOp::Divide, X(0x0000, 3), kTwo},
      {ExtendedOp::Divide, X(0x0000, 5), Negated(kTwo)},
      {ExtendedOp::Divide, kMinNormal, kThree},
      {ExtendedOp::Divide, kMaxDenormal, X(0x3FFE, 0xFFFFFFFFFFFFFFFF)},
      {ExtendedOp::Divide, kMinNormal, kMaxFinite},
      {ExtendedOp::Divide, kMaxDenormal, kMinDenormal},
      {ExtendedOp::Add, kMaxDenormal, kMinDenormal},  // the least normal
      {ExtendedOp::Add, kMinDenormal, kMinDenormal},
      {ExtendedOp::Subtract, X(0x0001, 0x8000000000000001), kMinNormal},  // normal to denormal
      {ExtendedOp::Subtract, kMinNormal, kMinDenormal},
      {ExtendedOp::Add, X(0x0001, 0x8000000000000000), Negated(kMaxDenormal)},
      {ExtendedOp::Compare, kMaxDenormal, kMinNormal},
      {ExtendedOp::Compare, Negated(kMinDenormal), kMinusZero},
      {ExtendedOp::RoundToIntegral, Negated(kMaxDenormal)},
  });
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, OverflowThresholds) {
  constexpr ExtendedBits kSingleMax = X(0x407E, 0xFFFFFF0000000000);
  constexpr ExtendedBits kDoubleMax = X(0x43FE, 0xFFFFFFFFFFFFF800);
  ExpectSame({
      {ExtendedOp::Add, kMaxFinite, X(0x7FBE, kIntegerBit)},         // half an ulp: over
      {ExtendedOp::Add, kMaxFinite, X(0x7FBD, 0xFFFFFFFFFFFFFFFF)},  // below half: the largest
      {ExtendedOp::Subtract, Negated(kMaxFinite), X(0x7FBE, kIntegerBit)},
      {ExtendedOp::Add, kMaxFinite, kMaxFinite},
      {ExtendedOp::Multiply, kMaxFinite, kTwo},
      {ExtendedOp::Multiply, kMaxFinite, X(0x3FFF, 0x8000000000000001)},
      {ExtendedOp::Multiply, kMaxFinite, X(0x3FFE, 0xFFFFFFFFFFFFFFFF)},
      {ExtendedOp::Multiply, X(0x6000, kIntegerBit), Negated(X(0x6000, kIntegerBit))},
      {ExtendedOp::Divide, kMaxFinite, kHalf},
      {ExtendedOp::Divide, kMaxFinite, X(0x3FFE, 0xFFFFFFFFFFFFFFFF)},
      {ExtendedOp::Divide, kMaxFinite, kMinDenormal},
      {ExtendedOp::Divide, kOne, kMinDenormal},
      {ExtendedOp::ToSingleBits, kSingleMax},
      {ExtendedOp::ToSingleBits, X(0x407E, 0xFFFFFF8000000000)},  // half an ulp over: inf
      {ExtendedOp::ToSingleBits, X(0xC07E, 0xFFFFFF7FFFFFFFFF)},  // just under: the largest
      {ExtendedOp::ToSingleBits, TwoTo(128)},
      {ExtendedOp::ToSingleBits, kMaxFinite},
      {ExtendedOp::ToDoubleBits, kDoubleMax},
      {ExtendedOp::ToDoubleBits, X(0x43FE, 0xFFFFFFFFFFFFFC00)},
      {ExtendedOp::ToDoubleBits, X(0xC3FE, 0xFFFFFFFFFFFFFBFF)},
      {ExtendedOp::ToDoubleBits, TwoTo(1024)},
      {ExtendedOp::ToDoubleBits, Negated(kMaxFinite)},
      // The ends of the 64-bit integers.
      {ExtendedOp::ToInt64, X(0x403D, 0xFFFFFFFFFFFFFFFE)},  // 2^63 - 1
      {ExtendedOp::ToInt64, X(0x403D, 0xFFFFFFFFFFFFFFFF)},  // 2^63 - 1/2: to 2^63, invalid
      {ExtendedOp::ToInt64, TwoTo(63)},
      {ExtendedOp::ToInt64, Negated(TwoTo(63))},             // -2^63 fits
      {ExtendedOp::ToInt64, X(0xC03E, 0x8000000000000001)},  // -2^63 - 1
      {ExtendedOp::ToInt64, kMaxFinite},
  });
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, SignedZeros) {
  constexpr ExtendedBits kFive = X(0x4001, 0xA000000000000000);
  ExpectSame({
      {ExtendedOp::Add, kPlusZero, kMinusZero},
      {ExtendedOp::Add, kMinusZero, kMinusZero},
      {ExtendedOp::Subtract, kMinusZero, kPlusZero},
      {ExtendedOp::Subtract, kPlusZero, kPlusZero},
      {ExtendedOp::Subtract, kMinusZero, kMinusZero},
      {ExtendedOp::Subtract, kFive, kFive},
      {ExtendedOp::Add, Negated(kFive), kFive},
      {ExtendedOp::Add, Negated(kMinDenormal), kMinDenormal},
      {ExtendedOp::Add, kMinusZero, Negated(kMinDenormal)},
      {ExtendedOp::Multiply, kMinusZero, kFive},
      {ExtendedOp::Multiply, kPlusZero, Negated(kMaxFinite)},
      {ExtendedOp::Divide, kMinusZero, kFive},
      {ExtendedOp::Divide, kFive, kMinusInfinity},
      {ExtendedOp::Divide, Negated(kMinDenormal), kMaxFinite},
      {ExtendedOp::RoundToIntegral, X(0xBFFD, 0x9999999999999999)},  // -0.3
      {ExtendedOp::ToInt64, X(0xBFFD, 0x9999999999999999)},
      {ExtendedOp::ToInt64, kMinusZero},
      {ExtendedOp::ToSingleBits, kMinusZero},
      {ExtendedOp::ToDoubleBits, kMinusZero},
      {ExtendedOp::Compare, kPlusZero, kMinusZero},
      {ExtendedOp::FromInt64, IntegerOperand(0)},
      {ExtendedOp::FromSingleBits, SingleOperand(0x80000000)},
  });
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, ZeroDivisors) {
  for (ExtendedBits dividend : {kOne, kMinusOne, kMinDenormal, Negated(kMaxFinite), kPlusZero,
                                kMinusZero, kInfinity, kMinusInfinity, kQuietNan, kSignallingNan}) {
    ExpectSame(ExtendedOp::Divide, dividend, kPlusZero);
    ExpectSame(ExtendedOp::Divide, dividend, kMinusZero);
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, WhichNanComesOut) {
  const std::vector<Pair> pairs = {
      {kQuietNanPayload, kMinusQuietNanPayload},  // equal significands, opposite signs
      {kSignallingNan, kMinusSignallingNan},
      {X(0xFFFF, 0xC000000000000002), X(0x7FFF, 0xC000000000000001)},  // the larger one
      {X(0x7FFF, 0x8000000000000005), X(0xFFFF, 0x8000000000000003)},  // two signalling
      {X(0x7FFF, 0x8000000000000005), X(0xFFFF, 0xC000000000000001)},  // quiet beats signalling
      {kSignallingNanLarge, kQuietNan},
      {kSignallingNan, kOne},
      {kQuietNanPayload, kInfinity},
      {kIndefinite, kQuietNan},
  };
  for (const Pair& pair : pairs) {
    for (ExtendedOp op : kBinaryOps) {
      ExpectSame(op, pair.a, pair.b);
      ExpectSame(op, pair.b, pair.a);
    }
  }
  for (ExtendedBits nan : {kSignallingNan, kSignallingNanLarge, kQuietNanPayload,
                           X(0x7FFF, 0x80000000000007FF), X(0xFFFF, 0xFFFFFFFFFFFFFFFF)}) {
    for (ExtendedOp op : kUnaryOps)
      ExpectSame(op, nan);
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, ConversionsIntoExtended) {
  for (std::uint32_t single :
       {0x00000000U, 0x80000000U, 0x00000001U, 0x807FFFFFU, 0x00400000U, 0x00800000U, 0x7F7FFFFFU,
        0x3F800000U, 0xC2C80000U, 0x7F800000U, 0xFF800000U, 0x7FC00000U, 0xFFC00001U, 0x7F800001U,
        0xFFBFFFFFU, 0x7FA00000U}) {
    ExpectSame(ExtendedOp::FromSingleBits, SingleOperand(single));
  }
  for (std::uint64_t integer :
       {std::uint64_t{0}, std::uint64_t{1}, ~std::uint64_t{0}, std::uint64_t{12345},
        std::uint64_t{0x7FFFFFFFFFFFFFFF}, kIntegerBit, std::uint64_t{9999999999999999999U},
        std::uint64_t{0x8000000000000001}}) {
    ExpectSame(ExtendedOp::FromInt64, IntegerOperand(integer));
    ExpectSame(ExtendedOp::FromUint64, IntegerOperand(integer));
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(ExtendedDifferentialTest, Comparisons) {
  const std::vector<Pair> pairs = {
      {kOne, kOne},
      {kMinusOne, X(0xC000, kIntegerBit)},
      {kMinusZero, kMinDenormal},
      {kMaxDenormal, kMinNormal},
      {kMinusInfinity, Negated(kMaxFinite)},
      {kInfinity, kInfinity},
      {kQuietNan, kQuietNan},
      {kSignallingNan, kInfinity},
      {X(0x3FFF, 0x8000000000000001), kOne},
  };
  for (const Pair& pair : pairs) {
    ExpectSame(ExtendedOp::Compare, pair.a, pair.b);
    ExpectSame(ExtendedOp::Compare, pair.b, pair.a);
  }
  EXPECT_EQ(differences, 0);
}

// ---- The drill's own computations ----

// The shown percentage for every total of points out of 20 pairs.
TEST_F(ExtendedDifferentialTest, DrillPercentages) {
  for (int points = 0; points <= 40; ++points) {
    ExpectSameSteps("points " + std::to_string(points),
                    [&](Recorder& recorder) { ShownPercentage(recorder, points); });
  }
}

// A decimal number as the drill reads it: its 19 counted digits as a whole number, times a
// power of ten (or divided by one) clamped to -346..314, the power built from the exact powers
// up to 10^27 by repeated multiplication, the product rounded to a double.
ExtendedBits PowerOfTen(Recorder& recorder, int k) {
  constexpr int kLargestExactPower = 27;
  std::array<ExtendedBits, kLargestExactPower + 1> exact{};
  const ExtendedBits ten = ValueOf(Step(recorder, ExtendedOp::FromInt64, IntegerOperand(10)));
  exact[0] = kOne;
  for (int i = 1; i <= kLargestExactPower; ++i) {
    exact[i] = ValueOf(Step(recorder, ExtendedOp::Multiply, exact[i - 1], ten));
  }
  ExtendedBits power = kOne;
  for (; k > kLargestExactPower; k -= kLargestExactPower) {
    power = ValueOf(Step(recorder, ExtendedOp::Multiply, power, exact[kLargestExactPower]));
  }
  return ValueOf(Step(recorder, ExtendedOp::Multiply, power, exact[k]));
}

void ReadNumber(Recorder& recorder, std::uint64_t digits, int power) {
  const ExtendedBits whole =
      ValueOf(Step(recorder, ExtendedOp::FromUint64, IntegerOperand(digits)));
  const ExtendedBits value =
      power >= 0 ? ValueOf(Step(recorder, ExtendedOp::Multiply, whole, PowerOfTen(recorder, power)))
                 : ValueOf(Step(recorder, ExtendedOp::Divide, whole, PowerOfTen(recorder, -power)));
  Step(recorder, ExtendedOp::ToDoubleBits, value);
}

TEST_F(ExtendedDifferentialTest, DrillNumberReading) {
  Random random(0x5EED0003);
  for (int power = -346; power <= 314; ++power) {
    std::vector<std::uint64_t> numbers = {1000000000000000000U, 9999999999999999999U,
                                          1234567890123456789U, 4940656458412465442U,
                                          2225073858507201400U, 1797693134862315708U};
    for (int i = 0; i < 4; ++i)
      numbers.push_back(1000000000000000000U + random() % 9000000000000000000U);
    for (std::uint64_t digits : numbers) {
      ExpectSameSteps(std::to_string(digits) + "e" + std::to_string(power),
                      [&](Recorder& recorder) { ReadNumber(recorder, digits, power); });
    }
  }
}

}  // namespace
}  // namespace lexdrill::testing
