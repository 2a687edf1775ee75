#include "console/console_ops.h"

#include <gtest/gtest.h>

#include <string>

namespace lexdrill {
namespace {

// An output device that records what it is given: a stream of bytes with its own column,
// standing in for either device.
struct RecordingDevice final : OutputDevice {
  std::string bytes;
  int column = 0;
  int width = 80;
  std::uint8_t CurrentColumn() const override { return static_cast<std::uint8_t>(column); }
  std::uint8_t LineWidth() const override { return static_cast<std::uint8_t>(width); }
  void PutChar(std::uint8_t b) override {
    if (b == '\r') {
      bytes += "|";
      column = 0;
    } else {
      bytes += static_cast<char>(b);
      ++column;
    }
  }
  void PutRun(std::string_view run) override {
    for (char c : run)
      PutChar(static_cast<std::uint8_t>(c));
  }
};

TEST(PrintTest, ScoreLine) {
  struct Case {
    Single score;
    const char* line;
  };
  const Case cases[] = {
      {85, "YOUR SCORE IS  85 %|"}, {0, "YOUR SCORE IS  0 %|"}, {100, "YOUR SCORE IS  100 %|"}};
  for (const Case& c : cases) {
    RecordingDevice device;
    PrintTextOn(device, "YOUR SCORE IS ", PrintSeparator::Semicolon);
    PrintNumberOn(device, c.score, PrintSeparator::Semicolon);
    PrintTextOn(device, "%", PrintSeparator::End);
    EXPECT_EQ(device.bytes, c.line);
  }
}

TEST(PrintTest, FitCheckStartsANewLineOnlyAfterColumnZero) {
  struct Case {
    int column;
    bool newLineFirst;
  };
  // The item " 85 " is four bytes.
  const Case cases[] = {{77, true}, {76, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    RecordingDevice device;
    device.column = c.column;
    PrintNumberOn(device, 85, PrintSeparator::Semicolon);
    EXPECT_EQ(device.bytes, c.newLineFirst ? "| 85 " : " 85 ");
  }
  // An item longer than the line at column 0 is left to the device; even an empty text is
  // checked, so after it a line past the width starts anew.
  RecordingDevice device;
  PrintTextOn(device, std::string(100, 'x'), PrintSeparator::Semicolon);
  EXPECT_EQ(device.bytes, std::string(100, 'x'));
  PrintTextOn(device, "", PrintSeparator::Semicolon);
  EXPECT_EQ(device.bytes, std::string(100, 'x') + "|");
}

TEST(PrintTest, CommaGoesToTheNextZoneOrEndsTheLine) {
  struct Case {
    int column;
    const char* after;
  };
  const Case cases[] = {
      {0, "              "},  // 14 blanks
      {40, "  "},
      {55, " "},
      {56, "|"},  // the zone at column 71 is never reached
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    RecordingDevice device;
    device.column = c.column;
    PrintTextOn(device, "", PrintSeparator::Comma);
    EXPECT_EQ(device.bytes, c.after);
  }
}

}  // namespace
}  // namespace lexdrill
