#include "items/scan_item.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "support/raise_capture.h"
#include "support/single_value.h"

namespace lexdrill {
namespace {

using namespace std::string_view_literals;
using lexdrill::testing::RaisedBy;

std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\0') {
      shown += "\\0";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

struct TextCase {
  std::string_view text;
  std::size_t start;
  std::string_view item;
  std::uint8_t separator;
  std::size_t next;
};

TEST(ScanItemTest, TextItems) {
  const std::vector<TextCase> cases = {
      {" I SPELL IN SPANISH", 0, "I SPELL IN SPANISH", 0, 19},
      {" DIEZ Y OCHO,EIGHTEEN", 0, "DIEZ Y OCHO", ',', 13},
      {" DIEZ Y OCHO,EIGHTEEN", 13, "EIGHTEEN", 0, 21},
      {" \t\n A", 0, "A", 0, 5},
      // Trailing blanks go; a tab stays, and the blanks before the comma are skipped.
      {"AB CD  ,E", 0, "AB CD", ',', 8},
      {"A\t ,B", 0, "A\t", ',', 4},
      {"AB CD  ", 0, "AB CD", 0, 7},
      // A quotation mark after the first byte is an ordinary byte.
      {"A\"B\",C", 0, "A\"B\"", ',', 5},
      // Empty items.
      {"", 0, "", 0, 0},
      {",X", 0, "", ',', 1},
      {"A,,B", 2, "", ',', 3},
      {"A,", 2, "", 0, 2},
      {"   ", 0, "", 0, 3},
      // Quoted items keep commas and blanks, and may run to the end of the text.
      {"\"  A, B  \"  ,C", 0, "  A, B  ", ',', 13},
      {"\"\"", 0, "", 0, 2},
      {" \"\" ,", 0, "", ',', 5},
      {"\"AB", 0, "AB", 0, 3},
      {"\"A\"\"B\"", 0, "A", '"', 4},
      // Text after the closing mark leaves a separator that is not a comma.
      {"\"AB\"CD,E", 0, "AB", 'C', 5},
      {"\"AB\"  X", 0, "AB", 'X', 7},
      // A NUL ends the text and is passed over; what follows it is not read.
      {"AB\0CD"sv, 0, "AB", 0, 3},
      {"AB  \0CD"sv, 0, "AB", 0, 5},
      {"\0X"sv, 0, "", 0, 1},
      {"\"A\0B\""sv, 0, "A", 0, 3},
      {"A,B\0C,D"sv, 2, "B", 0, 4},
      {"A\0 B,C"sv, 2, "B", ',', 5},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("text \"" + Shown(c.text) + "\" from " + std::to_string(c.start));
    const ScannedItem scanned = ScanItem(c.text, c.start, ItemKind::Text);
    EXPECT_EQ(scanned.text, c.item);
    EXPECT_EQ(scanned.separator, c.separator);
    EXPECT_EQ(scanned.next, c.next);
  }
}

TEST(ScanItemTest, TextItemIsAViewIntoTheScannedText) {
  const std::string_view text = "\"AB,C\" ,  DE  ";
  const ScannedItem quoted = ScanItem(text, 0, ItemKind::Text);
  EXPECT_EQ(quoted.text.data(), text.data() + 1);
  const ScannedItem plain = ScanItem(text, quoted.next, ItemKind::Text);
  EXPECT_EQ(plain.text.data(), text.data() + 10);
  EXPECT_EQ(plain.text, "DE");
}

TEST(ScanItemTest, ItemsOfARecordOneAfterAnother) {
  const std::string_view record = " LA CUCHARA,SPOON,JUGO DE NARANJA,ORANGE JUICE\0"sv;
  const std::vector<std::string_view> expected = {"LA CUCHARA", "SPOON", "JUGO DE NARANJA",
                                                  "ORANGE JUICE"};
  std::size_t at = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const ScannedItem scanned = ScanItem(record, at, ItemKind::Text);
    EXPECT_EQ(scanned.text, expected[i]);
    EXPECT_EQ(scanned.separator, i + 1 < expected.size() ? ',' : 0);
    at = scanned.next;
  }
  EXPECT_EQ(at, record.size());
}

struct NumberCase {
  std::string_view text;
  std::size_t start;
  float number;
  std::uint8_t separator;
  std::size_t next;
};

TEST(ScanItemTest, NumberItems) {
  const std::vector<NumberCase> cases = {
      {" 20", 0, 20, 0, 3},
      {"12,34", 0, 12, ',', 3},
      {"12,34", 3, 34, 0, 5},
      {" 1 2 , 3", 0, 12, ',', 6},
      {"\t\n-1.5 \t\n", 0, -1.5f, 0, 9},
      {"20%,1", 0, 20, ',', 4},
      {"&HFFFF", 0, -1, 0, 6},
      // What cannot continue a number becomes the separator.
      {"12AB", 0, 12, 'A', 3},
      {"ABC", 0, 0, 'A', 1},
      {"\"5\"", 0, 0, '"', 1},
      // Empty items read as 0.
      {"", 0, 0, 0, 0},
      {",5", 0, 0, ',', 1},
      {"  ", 0, 0, 0, 2},
      {"5\0,7"sv, 0, 5, 0, 2},
      {"7 \0"sv, 0, 7, 0, 3},
      // Rounding to Single, ties to even.
      {"16777217", 0, 16777216.0f, 0, 8},
      {"16777219", 0, 16777220.0f, 0, 8},
      {"0.1", 0, 0.1f, 0, 3},
      {"3.4028235E38", 0, FLT_MAX, 0, 12},
      {"-3.4028235E38", 0, -FLT_MAX, 0, 13},
      {"1E-50", 0, 0, 0, 5},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("text \"" + Shown(c.text) + "\" from " + std::to_string(c.start));
    ScannedItem scanned;
    ASSERT_EQ(RaisedBy([&] { scanned = ScanItem(c.text, c.start, ItemKind::Number); }), 0);
    EXPECT_EQ(testing::AsFloat(scanned.number), c.number);
    EXPECT_EQ(scanned.separator, c.separator);
    EXPECT_EQ(scanned.next, c.next);
  }
}

TEST(ScanItemTest, NumberErrors) {
  struct ErrorCase {
    std::string_view text;
    std::uint16_t error;
  };
  const std::vector<ErrorCase> cases = {
      {"1E39", error::kOverflow},
      {"-1E39", error::kOverflow},
      {"3.5E38", error::kOverflow},
      // Halfway between the largest Single and 2^128 rounds to the even neighbour, infinity.
      {"3.4028236E38", error::kOverflow},
      {"1E400", error::kOverflow},
      {"&H100000000", error::kOverflow},
      {" 2.5%", error::kTypeMismatch},
      {"1.5&,2", error::kTypeMismatch},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("text \"" + std::string(c.text) + "\"");
    EXPECT_EQ(RaisedBy([&] { ScanItem(c.text, 0, ItemKind::Number); }), c.error);
  }
}

}  // namespace
}  // namespace lexdrill
