#include "items/parse_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/single.h"
#include "items/scan_item.h"
#include "support/raise_capture.h"
#include "support/single_value.h"

namespace lexdrill {
namespace {

using lexdrill::testing::RaisedBy;

struct ValueCase {
  std::string text;
  double value;
  std::size_t end;
};

// before, then count copies of c, then after.
std::string WithRun(std::string_view before, char c, std::size_t count,
                    std::string_view after = {}) {
  std::string text(before);
  text.append(count, c);
  text.append(after);
  return text;
}

// Parses every text from its start, expecting no error and exactly the value and the end.
void ExpectExact(const std::vector<ValueCase>& cases) {
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    ParsedNumber parsed;
    ASSERT_EQ(RaisedBy([&] { parsed = ParseNumber(c.text, 0); }), 0);
    EXPECT_EQ(parsed.value, c.value);
    EXPECT_EQ(parsed.end, c.end);
  }
}

TEST(ParseNumberTest, DecimalTexts) {
  ExpectExact({
      {"12", 12, 2},
      {"1 2", 12, 3},
      {"1\t2\n3\r4", 1234, 7},
      {"- 5", -5, 3},
      {"+ 1 2", 12, 5},
      {"1.5", 1.5, 3},
      {".5", 0.5, 2},
      {"5.", 5, 2},
      {"-.25", -0.25, 4},
      {"1E2", 100, 3},
      {"1D2", 100, 3},
      {"1e2", 100, 3},
      {"1d+2", 100, 4},
      {"2.5E-1", 0.25, 6},
      {"2 5 E - 2", 0.25, 9},
      {"5E", 5, 2},
      {"5E,3", 5, 2},
      // The first character that cannot continue the text ends it.
      {"1.5.3", 1.5, 3},
      {"1E2E3", 100, 3},
      {"1E2.5", 100, 3},
      {"12-3", 12, 2},
      {"12AB", 12, 2},
      {"20$", 20, 2},
      // Blanks after the digits belong to the text, which ends at what follows them.
      {"12  ,", 12, 4},
      // No number characters at all.
      {"", 0, 0},
      {"ABC", 0, 0},
      {",5", 0, 0},
      {"E5", 0, 0},
      {"%", 0, 0},
      {"-", 0, 1},
      {"+,", 0, 1},
      {".", 0, 1},
  });
}

TEST(ParseNumberTest, LeadingZerosAndTheNineteenCountedDigits) {
  ExpectExact({
      {"007", 7, 3},
      {WithRun("", '0', 30, "12"), 12, 32},
      {"0.5", 0.5, 3},
      {"000.0625", 0.0625, 8},
      // 2^53 + 1 lies halfway between two doubles. The digits after the 19th are ignored, so the
      // tie stays a tie and goes to the even neighbour, 2^53, where the full text would round up.
      {"9007199254740993.00001", 9007199254740992.0, 22},
      // Leading zeros after the point only shift the point; they do not use up the 19.
      {WithRun("0.", '0', 21, "9007199254740993000001E37"), 9007199254740992.0, 48},
      // Before the point an uncounted digit only raises the magnitude: 18446744073709578240 is
      // halfway between two doubles, and the last digit 1 does not tip it upwards.
      {"18446744073709578241", 18446744073709576192.0, 20},
  });
}

TEST(ParseNumberTest, LargeAndSmallMagnitudes) {
  struct NearCase {
    std::string text;
    double value;
  };
  const std::vector<NearCase> cases = {
      {"1E300", 1e300},
      {"1.79E308", 1.79e308},
      {"-1.79D308", -1.79e308},
      {"1E-300", 1e-300},
      {"12345678901234567890", 12345678901234567890.0},
      // The point's shift and the exponent are added before the power is clamped.
      {WithRun(".", '0', 100, "1E400"), 1e299},
      {WithRun("1", '0', 200, "E-300"), 1e-100},
  };
  for (const NearCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    ParsedNumber parsed;
    ASSERT_EQ(RaisedBy([&] { parsed = ParseNumber(c.text, 0); }), 0);
    EXPECT_DOUBLE_EQ(parsed.value, c.value);
    EXPECT_EQ(parsed.end, c.text.size());
  }
  ExpectExact({
      {"1E-400", 0, 6},
      {"1D-400", 0, 6},
      {"1E-99999", 0, 8},
      {"0E99999", 0, 7},
      {"-0", 0, 2},
  });
}

TEST(ParseNumberTest, PrefixedTexts) {
  ExpectExact({
      {"&H10", 16, 4},
      {"&h1f", 31, 4},
      {"&HaB", 171, 4},
      {"&O17", 15, 4},
      {"&o17", 15, 4},
      {"&17", 15, 3},
      {"&H1E2", 482, 5},  // E is a hex digit here, not an exponent
      {"&HFFFF", -1, 6},
      {"&H8000", -32768, 6},
      {"&H7FFF", 32767, 6},
      {"&H10000", 65536, 7},
      {"&HFFFFFFFF", -1, 10},
      {"&H80000000", -2147483648.0, 10},
      {"&O37777777777", -1, 13},
      {"&H000000000010", 16, 14},
      {"&H+10", 16, 5},
      {"&H-0", 0, 4},
      {"&-0", 0, 3},
      // The digits end at the first character that is not one of the base.
      {"&18", 1, 2},
      {"&O8", 0, 2},
      {"&HFG", 15, 3},
      {"&H1 0", 1, 3},  // no blanks inside
      // A prefix without digits reads as 0 and ends after the prefix.
      {"&", 0, 1},
      {"&H", 0, 2},
      {"&HG", 0, 2},
      {"&H 10", 0, 2},
      {"&,", 0, 1},
  });
}

TEST(ParseNumberTest, TypeSuffixes) {
  ExpectExact({
      {"20%", 20, 3},
      {"20 %", 20, 4},
      {"-32768%", -32768, 7},
      {"32767%", 32767, 6},
      {"2147483647&", 2147483647, 11},
      {"-2147483648&", -2147483648.0, 12},
      {"1.5!", 1.5, 4},
      {"1.5#", 1.5, 4},
      {"1E2!", 100, 4},
      {"5E#", 5, 3},
      {"12@", 12, 3},
      {"1.25@", 1.25, 5},
      {"-1.2500@", -1.25, 8},
      {"-%", 0, 2},
      {"&HFFFF%", -1, 7},
      {"&HFFFF&", 65535, 7},
      {"&H8000&", 32768, 7},
      {"&HFFFFFFFF%", -1, 11},
      {"&H7FFFFFFF&", 2147483647, 11},
      {"&H10!", 16, 5},
      {"&H10#", 16, 5},
      {"&%", 0, 2},
  });
}

struct ErrorCase {
  std::string text;
  std::uint16_t error;  // 0: none
};

TEST(ParseNumberTest, Errors) {
  const std::vector<ErrorCase> cases = {
      {"2.5%", error::kTypeMismatch},
      {"2.0%", error::kTypeMismatch},
      {"1E2%", error::kTypeMismatch},
      {"5E%", error::kTypeMismatch},
      {"32768%", error::kTypeMismatch},
      {"-32769%", error::kTypeMismatch},
      {"2147483648&", error::kTypeMismatch},
      {"-2147483649&", error::kTypeMismatch},
      {"1.5&", error::kTypeMismatch},
      {"1E2&", error::kTypeMismatch},
      {"1.23456@", error::kTypeMismatch},
      {"1.00000@", error::kTypeMismatch},
      {"1E2@", error::kTypeMismatch},
      {"5E@", error::kTypeMismatch},
      {"922337203685477.5807@", 0},
      {"922337203685477.5808@", error::kTypeMismatch},
      {"-922337203685477.5808@", 0},
      {"-922337203685477.5809@", error::kTypeMismatch},
      {"92233720368547758070000@", error::kTypeMismatch},
      {WithRun("", '0', 40, "1.2345@"), 0},
      {"&H10@", error::kTypeMismatch},
      {"&H10000%", error::kTypeMismatch},
      {"&H80000000&", error::kTypeMismatch},
      {"&HFFFFFFFF&", error::kTypeMismatch},
      {"1E400", error::kOverflow},
      {"-1E400", error::kOverflow},
      {"1D309", error::kOverflow},
      {"1.8E308", error::kOverflow},
      {"1E99999", error::kOverflow},  // the exponent stays at 32767
      {"1E400%", error::kOverflow},   // the value is formed before the suffix is looked at
      {"&HFFFFFFFFF", error::kOverflow},
      {"&H100000000", error::kOverflow},
      {"&O40000000000", error::kOverflow},
      {"&H-1", error::kOverflow},
      {"&-7", error::kOverflow},
      {"&H000000000FFFFFFFF", 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(RaisedBy([&] { ParseNumber(c.text, 0); }), c.error);
  }
}

TEST(ParseNumberTest, WholeNumberFlags) {
  struct WholeCase {
    std::string text;
    bool whole16;
    bool whole32;
  };
  const std::vector<WholeCase> cases = {
      {"12", true, true},          {"-32768", true, true},        {"32768", false, true},
      {"2147483647", false, true}, {"-2147483649", false, false}, {"1.0", false, false},
      {"1E0", false, false},       {"5E", false, false},          {"&HFFFF", true, true},
      {"&HFFFF&", false, true},    {"&H10000", false, true},      {"&HFFFFFFFF", true, true},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    ParsedNumber parsed;
    ASSERT_EQ(RaisedBy([&] { parsed = ParseNumber(c.text, 0); }), 0);
    EXPECT_EQ(parsed.whole16, c.whole16);
    EXPECT_EQ(parsed.whole32, c.whole32);
  }
}

TEST(ParseNumberTest, StartsAtTheGivenPositionAndStopsAtNul) {
  const std::string text(
      "X,12\0"
      "34,&H1F",
      12);
  ParsedNumber parsed = ParseNumber(text, 2);
  EXPECT_EQ(parsed.value, 12);
  EXPECT_EQ(parsed.end, 4u);
  parsed = ParseNumber(text, 5);
  EXPECT_EQ(parsed.value, 34);
  EXPECT_EQ(parsed.end, 7u);
  parsed = ParseNumber(text, 8);
  EXPECT_EQ(parsed.value, 31);
  EXPECT_EQ(parsed.end, 12u);
  parsed = ParseNumber(std::string("1\0"
                                   "2",
                                   3),
                       0);
  EXPECT_EQ(parsed.value, 1);
  EXPECT_EQ(parsed.end, 1u);
}

TEST(ParseNumberTest, OnlyTheFirst255CharactersAreExamined) {
  // Of 1 and 300 zeros, 1 and 254 zeros are read; the number ends at the cut.
  ParsedNumber parsed;
  ASSERT_EQ(RaisedBy([&] { parsed = ParseNumber(WithRun("1", '0', 300), 0); }), 0);
  EXPECT_DOUBLE_EQ(parsed.value, 1e254);
  EXPECT_EQ(parsed.end, 255u);

  ExpectExact({
      // Blanks inside count towards the 255.
      {WithRun("1", ' ', 254, "2"), 1, 255},
      // A suffix just past the cut is not examined.
      {WithRun("2", ' ', 254, "%"), 2, 255},
      {WithRun("2.5", ' ', 252, "%"), 2.5, 255},
      // For the prefixed form the count starts after the prefix.
      {WithRun("&H", '0', 254, "10"), 1, 257},
      {WithRun("&", '0', 254, "77"), 7, 256},
  });
  // Counted from the start position, not from the start of the text.
  const std::string shifted = WithRun("AB", '0', 254, "12");
  parsed = ParseNumber(shifted, 2);
  EXPECT_EQ(parsed.value, 1);
  EXPECT_EQ(parsed.end, 257u);
}

// Extreme texts end in the error numbers (an arithmetic fault on the way would raise its own),
// with the same values whichever unit does the arithmetic.
TEST(ParseNumberTest, ExtremeTextsGiveTheirErrorsAndTheSameValuesOnEitherUnit) {
  const std::vector<ErrorCase> cases = {
      {"1E400", error::kOverflow},
      {"-1D32767", error::kOverflow},
      {"1D-400", 0},
      {"1E-99999", 0},
      {WithRun("", '9', 400), 0},
      {"1.79E308", 0},
      {"&HFFFFFFFFF", error::kOverflow},
      {"4.9E-324", 0},
  };
  std::vector<ArithmeticUnit> units{ArithmeticUnit::Software};
  if (CoprocessorAvailable()) units.push_back(ArithmeticUnit::Coprocessor);
  std::vector<double> first;
  for (const ArithmeticUnit unit : units) {
    SCOPED_TRACE(unit == ArithmeticUnit::Software ? "software" : "coprocessor");
    ASSERT_TRUE(SelectArithmetic(unit));
    std::vector<double> values;
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE("text \"" + c.text.substr(0, 20) + "\"");
      double value = -1;
      EXPECT_EQ(RaisedBy([&] { value = ParseNumber(c.text, 0).value; }), c.error);
      values.push_back(value);
    }
    // Into a Single: beyond its range, and its largest value.
    EXPECT_EQ(RaisedBy([] { ScanItem("3.5E38", 0, ItemKind::Number); }), error::kOverflow);
    Single largest;
    EXPECT_EQ(RaisedBy([&] { largest = ScanItem("-3.4028235E38", 0, ItemKind::Number).number; }),
              0);
    EXPECT_EQ(testing::AsFloat(largest), -FLT_MAX);
    EXPECT_EQ(values[2], 0);
    EXPECT_DOUBLE_EQ(values[4], 1e255);
    if (first.empty()) first = values;
    EXPECT_EQ(values, first);
  }
  ShutDownArithmetic();
  SelectArithmetic(ArithmeticUnit::Software);
}

}  // namespace
}  // namespace lexdrill
