/*
 * Checks error reports byte for byte, in the form with module and address and in the startup form,
 * which has neither. Each test composes into a Report and compares the bytes that ReportBytes
 * gives for it.
 */
#include "core/report.h"

#include <gtest/gtest.h>

namespace lexdrill {
namespace {

TEST(ReportTest, BytesOfEachClass) {
  struct Case {
    std::uint16_t number;
    std::string_view bytes;
  };
  const CodeAddress at{0x1000, 0x007C};
  // Numbers without a text of their own, 62 and 0x1010, are reported as unprintable. The text of
  // 0x9400 already ends with "in ", which must not appear twice, and 0x9803 is reported without an
  // address.
  const Case cases[] = {
      {4, "\r\nOut of DATA in module LEXDRILL at address 1000:007C\r\n"},
      {62, "\r\nUnprintable error in module LEXDRILL at address 1000:007C\r\n"},
      {0x1010, "\r\nUnprintable error in module LEXDRILL at address 1000:007C\r\n"},
      {0x9007, "\r\nOut of stack space in module LEXDRILL at address 1000:007C\r\n"},
      {0x9400, "\r\nNo line number in module LEXDRILL at address 1000:007C\r\n"},
      {0x9803, "\r\nMS-DOS memory-arena error\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Report report;
    ComposeReport(c.number, at, report);
    EXPECT_EQ(ReportBytes(report), c.bytes);
  }
}

TEST(ReportTest, AddressIsUpperCaseHexWithLeadingZeros) {
  Report report;
  ComposeReport(6, CodeAddress{0x000F, 0xABCD}, report);
  EXPECT_EQ(ReportBytes(report), "\r\nOverflow in module LEXDRILL at address 000F:ABCD\r\n");
}

TEST(ReportTest, StartupLayerForm) {
  Report report;
  ComposeStartupLayer(0x9A04, report);
  EXPECT_EQ(ReportBytes(report), "\r\nrun-time error R6004\r\n- MS-DOS 2.10 or later required");
  // The same Report is filled again: the second text must replace the first, not follow it.
  ComposeStartupLayer(0x9A02, report);
  EXPECT_EQ(ReportBytes(report), "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
}

}  // namespace
}  // namespace lexdrill
