// Single arithmetic as the drill uses it, on each unit the build can use: the faults raise
// their run-time errors at once, and everything else raises nothing.
#include "core/single.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/raise_capture.h"
#include "support/single_value.h"

namespace lexdrill {
namespace {

using testing::AsFloat;
using testing::AsSingle;
using testing::RaisedBy;

// Software is in the list on every build, so the loops over units are never empty; the coprocessor
// joins only where it is available.
std::vector<ArithmeticUnit> Units() {
  std::vector<ArithmeticUnit> units{ArithmeticUnit::Software};
  if (CoprocessorAvailable()) units.push_back(ArithmeticUnit::Coprocessor);
  return units;
}

// The selected unit outlives a test, so the destructor goes back to software, even after a failed
// ASSERT has left the test body early.
class SingleTest : public ::testing::Test {
 protected:
  ~SingleTest() override {
    ShutDownArithmetic();
    SelectArithmetic(ArithmeticUnit::Software);
  }
};

TEST_F(SingleTest, FaultsRaiseTheirErrorsAndTheRestRaiseNothing) {
  const Single largest = AsSingle(3.4028235e38f);
  const Single smallest = Single::FromBits(1);  // the least subnormal
  struct Case {
    std::string name;
    std::function<Single()> expression;
    std::uint16_t error;
    float value;  // when no error
  };
  // Each expression runs only inside RaisedBy, under the unit selected at that time. 0 / 0 counts
  // as an overflow, not as a division by zero. The least subnormal is 2^-149: a third of it is
  // less than half a step and rounds to 0, while three times it is about 4.2e-45.
  const std::vector<Case> cases = {
      {"0 / 0 is invalid", [] { return Store(Extended(0) / 0); }, error::kOverflow, 0},
      {"1 / 0", [] { return Store(Extended(1) / 0); }, error::kDivisionByZero, 0},
      {"-2 / 0", [] { return Store(Extended(-2) / 0); }, error::kDivisionByZero, 0},
      {"beyond the Single range at the store", [&] { return Store(Widen(largest) * 2); },
       error::kOverflow, 0},
      {"just below the rounding to infinity", [&] { return Store(Widen(largest) + 0); }, 0,
       3.4028235e38f},
      {"underflow to zero raises nothing", [&] { return Store(Widen(smallest) / 3); }, 0, 0},
      {"a subnormal result", [&] { return Store(Widen(smallest) * 3); }, 0, 4.2e-45f},
      {"precision raises nothing", [] { return Store(Extended(1) / 3); }, 0, 1.0f / 3.0f},
      {"a whole number", [] { return Store(Extended(2) - 7); }, 0, -5},
  };
  for (const ArithmeticUnit unit : Units()) {
    SCOPED_TRACE(unit == ArithmeticUnit::Software ? "software" : "coprocessor");
    ASSERT_TRUE(SelectArithmetic(unit));
    EXPECT_EQ(SelectedArithmetic(), unit);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Single result;
      // RaisedBy gives 0 when nothing was raised. After an error the assignment to result has not
      // happened, so the value is compared only for the cases without one.
      EXPECT_EQ(RaisedBy([&] { result = c.expression(); }), c.error);
      if (c.error == 0) {
        // The comparison is exact, without a tolerance, so each unit must round 1 / 3 to the very
        // Single that float division gives.
        EXPECT_EQ(AsFloat(result), c.value);
      }
    }
  }
}

TEST_F(SingleTest, ComparisonsFloorAndTheIndexRounding) {
  for (const ArithmeticUnit unit : Units()) {
    SCOPED_TRACE(unit == ArithmeticUnit::Software ? "software" : "coprocessor");
    ASSERT_TRUE(SelectArithmetic(unit));
    const Extended half = Widen(AsSingle(0.5f));
    EXPECT_TRUE(Extended(2) > Extended(1));
    EXPECT_FALSE(Extended(1) > Extended(1));
    EXPECT_TRUE(Extended(1) == Widen(AsSingle(1.0f)));
    EXPECT_TRUE(Extended(-1) < half);
    EXPECT_TRUE(Floor(Extended(7) / 2) == Extended(3));
    // Floor goes down, not toward zero: -3.5 becomes -4, where cutting off the fraction would give
    // -3.
    EXPECT_TRUE(Floor(Extended(-7) / 2) == Extended(-4));
    EXPECT_TRUE(Floor(Extended(3)) == Extended(3));
    // Ties to even.
    EXPECT_EQ(RoundToWhole(half), 0);
    EXPECT_EQ(RoundToWhole(Extended(3) / 2), 2);
    // 2.5 goes down to the even 2, where rounding halves up would give 3; 1.5 in the line before
    // goes up to 2.
    EXPECT_EQ(RoundToWhole(Extended(5) / 2), 2);
    EXPECT_EQ(RoundToWhole(Extended(2)), 2);
  }
}

TEST_F(SingleTest, TheCoprocessorIsThereExactlyWhereTheBuildHasOne) {
#if defined(__x86_64__)
  EXPECT_TRUE(CoprocessorAvailable());
  EXPECT_TRUE(SelectArithmetic(ArithmeticUnit::Coprocessor));
#else
  EXPECT_FALSE(CoprocessorAvailable());
  EXPECT_FALSE(SelectArithmetic(ArithmeticUnit::Coprocessor));
  // A refused selection must leave the unit selected before it in force.
  EXPECT_EQ(SelectedArithmetic(), ArithmeticUnit::Software);
#endif
  EXPECT_TRUE(SelectArithmetic(ArithmeticUnit::Software));
}

}  // namespace
}  // namespace lexdrill
