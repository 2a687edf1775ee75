#include "program/drill.h"
#include "support/single_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lexdrill {
namespace {

using testing::AsFloat;

// The units the build can use: software, and the 80-bit unit where there is one.
std::vector<ArithmeticUnit> Units() {
  std::vector<ArithmeticUnit> units{ArithmeticUnit::Software};
  if (CoprocessorAvailable()) units.push_back(ArithmeticUnit::Coprocessor);
  return units;
}

// Points out of 20 pairs and the percentage shown for them, on either unit.
TEST(DrillTest, PercentageShownForEveryTotal) {
  const int shown[41] = {0,  3,  5,  8,  10, 13, 15, 17, 20, 22, 25, 28, 30, 32,
                         35, 38, 40, 43, 45, 47, 50, 52, 55, 57, 60, 63, 65, 68,
                         70, 73, 75, 77, 80, 82, 85, 88, 90, 93, 95, 98, 100};
  for (const ArithmeticUnit unit : Units()) {
    SCOPED_TRACE(unit == ArithmeticUnit::Software ? "software" : "coprocessor");
    ASSERT_TRUE(SelectArithmetic(unit));
    for (int points = 0; points <= 40; ++points) {
      SCOPED_TRACE(points);
      const Single ratio = ScoreRatio(Store(points), Store(20));
      EXPECT_EQ(AsFloat(ShownPercentage(ratio)), static_cast<float>(shown[points]));
    }
  }
  ShutDownArithmetic();
  SelectArithmetic(ArithmeticUnit::Software);
}

// For a word list of any size: the two stages, with the quotient rounded to binary32 first
// (here by the float arithmetic of the test's own machine), for every total of some sizes.
TEST(DrillTest, PercentageShownForEveryTotalOfListSizes) {
  for (const ArithmeticUnit unit : Units()) {
    SCOPED_TRACE(unit == ArithmeticUnit::Software ? "software" : "coprocessor");
    ASSERT_TRUE(SelectArithmetic(unit));
    for (const int pairs : {1, 3, 7, 20, 1000}) {
      for (int points = 0; points <= 2 * pairs; ++points) {
        SCOPED_TRACE(std::to_string(points) + " of " + std::to_string(2 * pairs));
        const auto ratio = static_cast<float>(static_cast<double>(points) / (2.0 * pairs));
        const double shown = std::floor(static_cast<double>(ratio) * 100.0 + 0.5);
        const Single stored = ScoreRatio(Store(points), Store(pairs));
        EXPECT_EQ(AsFloat(stored), ratio);
        EXPECT_EQ(AsFloat(ShownPercentage(stored)), static_cast<float>(shown));
      }
    }
  }
  ShutDownArithmetic();
  SelectArithmetic(ArithmeticUnit::Software);
}

TEST(DrillTest, TheStoredRatioIsWhatRoundsDown) {
  // 7 of 40: the stored ratio is just below .175, so the shown value is 17, not 18.
  const Single ratio = ScoreRatio(Store(7), Store(20));
  EXPECT_LT(static_cast<double>(AsFloat(ratio)), 0.175);
  EXPECT_EQ(AsFloat(ShownPercentage(ratio)), 17.0f);
}

}  // namespace
}  // namespace lexdrill
