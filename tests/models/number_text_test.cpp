#include "models/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/single_value.h"

namespace lexdrill {
namespace {

struct NumberCase {
  float value;
  std::string_view text;
};

void ExpectTexts(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << c.value << " (bits 0x" << std::hex
                                      << std::bit_cast<std::uint32_t>(c.value) << ")");
    EXPECT_EQ(NumberText(testing::AsSingle(c.value)).View(), c.text);
  }
}

TEST(NumberTextTest, ReferenceValues) {
  ExpectTexts({
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {85.0f, " 85"},
      {100.0f, " 100"},
      {-1.5f, "-1.5"},
      {0.5f, " .5"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {1234.5678f, " 1234.568"},  // stored as 1234.5677490234375
      {123456.7f, " 123456.7"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {0.00000001f, " 1E-08"},
      {0.0123456f, " .0123456"},
      // Seven digits would leave the last one eight places after the point.
      {0.01234567f, " 1.234567E-02"},
      {16777216.0f, " 1.677722E+07"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  });
}

TEST(NumberTextTest, WholeNumbersUpToHundredHaveNoPoint) {
  for (int whole = 0; whole <= 100; ++whole) {
    SCOPED_TRACE(whole);
    EXPECT_EQ(NumberText(testing::AsSingle(static_cast<float>(whole))).View(),
              " " + std::to_string(whole));
  }
}

TEST(NumberTextTest, NegativeValuesTakeTheMinusSign) {
  ExpectTexts({
      {-0.00000015f, "-1.5E-07"},
      // The longest text: sign, seven digits, E, exponent sign and two digits.
      {std::numeric_limits<float>::lowest(), "-3.402823E+38"},
      {-85.0f, "-85"},
  });
}

TEST(NumberTextTest, EighthDigitRoundsHalfAwayFromZero) {
  ExpectTexts({
      // Exactly 1234567.5: an eighth digit of 5 rounds up.
      {1234567.5f, " 1234568"},
      // 1.99999988079...: the carry runs through the nines and leaves the single digit 2.
      {1.9999999f, " 2"},
      // 0.99999988079...: digits 9999998|8 round to seven nines, no carry out.
      {0.9999999f, " .9999999"},
      // 0.99999994039... (the float below 1): the eighth digit is 4 and is dropped.
      {std::bit_cast<float>(std::uint32_t{0x3F7FFFFF}), " .9999999"},
  });
}

TEST(NumberTextTest, CarryOutOfSevenNinesGivesTheNextPowerOfTen) {
  ExpectTexts({
      // 9999999.5 is halfway between the floats 9999999 and 10000000 (spacing 1 in
      // [2^23, 2^24)) and is stored as the even one, 10000000.
      {9999999.5f, " 1E+07"},
      // Stored as 0.0099999997764...: 9999999|7 carries out, so the point moves by one and
      // the value prints plainly.
      {0.01f, " .01"},
      // Stored as 999999995904.
      {1e12f, " 1E+12"},
      // Stored as 9.99999997475...E-07.
      {0.000001f, " .000001"},
  });
}

TEST(NumberTextTest, ExtremesOfTheExactExpansion) {
  ExpectTexts({
      // (2^24 - 1) * 2^-149, the widest exact expansion: 2.3509885|6...E-38.
      {std::bit_cast<float>(std::uint32_t{0x00FFFFFF}), " 2.350989E-38"},
      // Smallest normal, 1.1754943|5...E-38, and largest subnormal, 1.1754942|1...E-38.
      {std::numeric_limits<float>::min(), " 1.175494E-38"},
      {std::bit_cast<float>(std::uint32_t{0x007FFFFF}), " 1.175494E-38"},
  });
}

TEST(NumberTextTest, InfinityAndNaNGetFixedTexts) {
  ExpectTexts({
      {std::numeric_limits<float>::infinity(), " Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
      {std::numeric_limits<float>::quiet_NaN(), " NaN"},
  });
}

}  // namespace
}  // namespace lexdrill
