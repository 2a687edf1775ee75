#include "console/console_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/string_value.h"
#include "support/raise_capture.h"
#include "support/single_value.h"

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
    float score;
    const char* line;
  };
  const Case cases[] = {
      {85, "YOUR SCORE IS  85 %|"}, {0, "YOUR SCORE IS  0 %|"}, {100, "YOUR SCORE IS  100 %|"}};
  for (const Case& c : cases) {
    RecordingDevice device;
    PrintTextOn(device, "YOUR SCORE IS ", PrintSeparator::Semicolon);
    PrintNumberOn(device, testing::AsSingle(c.score), PrintSeparator::Semicolon);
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
    PrintNumberOn(device, testing::AsSingle(85), PrintSeparator::Semicolon);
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

namespace lexdrill {
namespace {

// Lines as if typed, one per EditLine.
struct ScriptedInput final : InputDevice {
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string_view EditLine() override { return lines.at(next++); }
};

class InputItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStringSpace(); }
};

TEST_F(InputItemsTest, TakesTheItemsOfALineThatGivesExactlyThem) {
  RecordingDevice output;
  ScriptedInput input;
  input.lines = {"  desk  , 12"};
  InputItem items[2];
  items[1].kind = ItemKind::Number;
  const bool raised =
      testing::RaisedBy([&] { InputItemsOn(output, input, nullptr, "", items, {}); }) != 0;
  EXPECT_FALSE(raised);
  EXPECT_EQ(output.bytes, "? |");
  EXPECT_EQ(items[0].text->View(), "desk");
  EXPECT_EQ(testing::AsFloat(items[1].number), 12.0f);
}

TEST_F(InputItemsTest, RedoFromStartForWrongItemCountsAndErrorTexts) {
  RecordingDevice output;
  ScriptedInput input;
  // Too few items; too many; a number too large for a Single; a bad suffix; then right.
  input.lines = {"7", "7,8,9", "1E39,1", "2.5%,1", "-1.5,&H10"};
  InputItem items[2];
  items[0].kind = items[1].kind = ItemKind::Number;
  testing::RaisedBy([&] { InputItemsOn(output, input, nullptr, "N", items, {}); });
  EXPECT_EQ(output.bytes,
            "N? ||Redo from start|"
            "N? ||Redo from start|"
            "N? ||Overflow|Redo from start|"
            "N? ||Type mismatch|Redo from start|"
            "N? |");
  EXPECT_EQ(testing::AsFloat(items[0].number), -1.5f);
  EXPECT_EQ(testing::AsFloat(items[1].number), 16.0f);
}

TEST_F(InputItemsTest, FlagsAndTheSecondNewLineOnTheScreen) {
  RecordingDevice output;
  RecordingDevice screen;
  ScriptedInput input;
  input.lines = {"x"};
  InputItem item;
  testing::RaisedBy([&] {
    InputItemsOn(output, input, &screen, "", {&item, 1}, {.noQuestionMark = true});
  });
  EXPECT_EQ(output.bytes, "|");
  EXPECT_EQ(screen.bytes, "|");
  input.lines.push_back("y");
  testing::RaisedBy([&] {
    InputItemsOn(output, input, &screen, "P", {&item, 1}, {.stayOnLine = true});
  });
  EXPECT_EQ(output.bytes, "|P? ");
  EXPECT_EQ(item.text->View(), "y");
}

}  // namespace
}  // namespace lexdrill
