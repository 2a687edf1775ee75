#include "items/upper_case.h"

#include <gtest/gtest.h>

#include <string>

namespace lexdrill {
namespace {

TEST(UpperCaseTest, ByteMapping) {
  struct Case {
    std::uint8_t in;
    std::uint8_t out;
  };
  const Case cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},
      {' ', ' '},   {'`', '`'},   {'{', '{'},   {0xA4, 0xA5},  // ñ to Ñ
      {0x98, 'Y'},  {0xA6, 'A'},  {0xA7, 'O'},  // letters whose capitals are plain ASCII
      {0x81, 0x9A}, {0x87, 0x80}, {0xEC, 0xED}, {0xE7, 0xE8},
      {0xA5, 0xA5}, {0x9A, 0x9A}, {0x80, 0x80},                // capitals stay
      {0xE1, 0xE1}, {0xFF, 0xFF}, {0x7F, 0x7F}, {0x00, 0x00},  // everything else stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.in));
    EXPECT_EQ(UpperCaseByte(c.in), c.out);
  }
}

TEST(UpperCaseTest, IsIdempotentOverEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t once = UpperCaseByte(static_cast<std::uint8_t>(b));
    EXPECT_EQ(UpperCaseByte(once), once) << b;
  }
}

TEST(UpperCaseTest, NewStringOfTheSameLengthArgumentUnchanged) {
  ResetStringSpace();
  StringValue answer;
  answer.Assign("Orange juice \xA4");
  StringValue upper;
  upper = UpperCase(answer);
  EXPECT_EQ(upper.View(), "ORANGE JUICE \xA5");
  EXPECT_EQ(answer.View(), "Orange juice \xA4");
  StringValue empty;
  upper = UpperCase(empty);
  EXPECT_TRUE(upper.Empty());
}

}  // namespace
}  // namespace lexdrill
