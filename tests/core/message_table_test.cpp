#include "core/message_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexdrill {
namespace {

TEST(MessageTableTest, BlockHasTheMarkerEntriesAndEndMark) {
  const std::span<const std::uint8_t> block = MessageTable();
  ASSERT_GE(block.size(), 10u);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 8), "<<FMSG>>");
  // Walk the entries as the lookup does: number, text, zero byte, until 0xFFFF.
  std::vector<std::uint16_t> numbers;
  std::size_t at = 8;
  for (;;) {
    ASSERT_LT(at + 1, block.size());
    const std::uint16_t number = static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
    at += 2;
    if (number == 0xFFFF) break;
    numbers.push_back(number);
    while (block[at] != 0)
      ++at;
    ++at;
  }
  EXPECT_EQ(at, block.size());  // nothing after the end mark
  EXPECT_EQ(numbers.size(), 62u);
  EXPECT_EQ(numbers.front(), 0x1002);
  EXPECT_EQ(numbers.back(), 0x9D2A);
}

TEST(MessageTableTest, LookUpByClass) {
  struct Case {
    std::uint16_t number;
    std::optional<std::string_view> text;
  };
  const Case cases[] = {
      {4, "Out of DATA"},      // error numbers are looked up as 1000h + n
      {0x1004, std::nullopt},  // a full number from 10h to 7Fh has no text
      {62, std::nullopt},      // no entry
      {0xFF, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x800D, "*Break*"},
      {0x9400, "No line number in "},
      {0x9A04, "R6004\r\n- MS-DOS 2.10 or later required"},
      {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
      {0x9AFF, "\r\nrun-time error "},
      {0x9D2A, "R6810\r\n- overlay manager was reentered\r\n"},
      {0x9A01, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(LookUpMessage(c.number), c.text);
  }
}

}  // namespace
}  // namespace lexdrill
