#include "quiz/drill.h"

#include <gtest/gtest.h>

namespace lexdrill {
namespace {

// Points out of 20 pairs and the percentage shown for them.
TEST(DrillTest, PercentageShownForEveryTotal) {
  const int shown[41] = {0,  3,  5,  8,  10, 13, 15, 17, 20, 22, 25, 28, 30, 32,
                         35, 38, 40, 43, 45, 47, 50, 52, 55, 57, 60, 63, 65, 68,
                         70, 73, 75, 77, 80, 82, 85, 88, 90, 93, 95, 98, 100};
  for (int points = 0; points <= 40; ++points) {
    SCOPED_TRACE(points);
    const Single ratio = ScoreRatio(static_cast<Single>(points), 20);
    EXPECT_EQ(ShownPercentage(ratio), static_cast<Single>(shown[points]));
  }
}

TEST(DrillTest, TheStoredRatioIsWhatRoundsDown) {
  // 7 of 40: the stored ratio is just below .175, so the shown value is 17, not 18.
  const Single ratio = ScoreRatio(7, 20);
  EXPECT_LT(static_cast<double>(ratio), 0.175);
  EXPECT_EQ(ShownPercentage(ratio), 17.0f);
}

}  // namespace
}  // namespace lexdrill
