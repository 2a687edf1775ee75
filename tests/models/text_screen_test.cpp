#include "models/text_screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lexdrill {
namespace {

using namespace std::string_literals;

constexpr platform::ScreenSize k80x25 = kStandardScreen;
constexpr platform::ScreenSize k40x25{kStandardRows, kNarrowColumns};

// A screen set up with the cursor at the top left and already in use.
TextScreen UsedScreen(platform::ScreenSize geometry = k80x25) {
  TextScreen screen;
  ScreenSetup(screen, geometry, 1, 1);
  ScreenFirstUse(screen);
  return screen;
}

std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.geometry.columns; ++column) {
    text += static_cast<char>(CellAt(screen, row, column).character);
  }
  return text;
}

void WriteBytes(TextScreen& screen, std::string_view bytes) {
  for (char c : bytes)
    PutChar(screen, static_cast<std::uint8_t>(c));
}

// Every row gets its own letter, so that moved and blanked rows can be told apart.
void FillWithLetters(TextScreen& screen) {
  for (int row = 1; row <= screen.geometry.rows; ++row) {
    for (int column = 1; column <= screen.geometry.columns; ++column) {
      CellAt(screen, row, column) = {static_cast<std::uint8_t>('A' + row - 1), kPrintAttribute};
    }
  }
}

void ExpectCursor(const TextScreen& screen, int row, int column) {
  EXPECT_EQ(screen.cursorRow, row);
  EXPECT_EQ(screen.cursorColumn, column);
}

void ExpectRowBlank(const TextScreen& screen, int row) {
  for (int column = 1; column <= screen.geometry.columns; ++column) {
    ASSERT_EQ(CellAt(screen, row, column), (ScreenCell{0x20, kClearAttribute}))
        << "row " << row << " column " << column;
  }
}

const std::string kBlankRow80(80, ' ');
const std::string kKeyLine80 =
    "1       2       3       4       5       6       7       8       9       10      ";
const std::string kKeyLine40 = "1       2       3       4       5       ";

TEST(TextScreenTest, GlyphsGoIntoTheCellsWithThePrintAttribute) {
  TextScreen screen = UsedScreen();
  MoveCursorTo(screen, 3, 5);
  WriteBytes(screen, "Hi\xE1");
  EXPECT_EQ(CellAt(screen, 3, 5), (ScreenCell{'H', kPrintAttribute}));
  EXPECT_EQ(CellAt(screen, 3, 6), (ScreenCell{'i', kPrintAttribute}));
  EXPECT_EQ(CellAt(screen, 3, 7), (ScreenCell{0xE1, kPrintAttribute}));
  ExpectCursor(screen, 3, 8);
  EXPECT_EQ(screen.CurrentColumn(), 7);
}

TEST(TextScreenTest, FullRowThenCarriageReturnMakesOneNewRow) {
  TextScreen screen = UsedScreen();
  WriteBytes(screen, std::string(80, 'x'));
  EXPECT_TRUE(InPendingWrap(screen));
  ExpectCursor(screen, 1, 81);
  EXPECT_EQ(screen.CurrentColumn(), 80);
  PutChar(screen, 0x0D);
  ExpectCursor(screen, 2, 1);
  EXPECT_EQ(RowText(screen, 1), std::string(80, 'x'));
  EXPECT_EQ(RowText(screen, 2), kBlankRow80);
  EXPECT_EQ(screen.scrollCount, 0u);
}

TEST(TextScreenTest, FullBottomRowScrollsOnlyWithTheNextByte) {
  struct Case {
    const char* name;
    std::uint8_t next;
    int cursorColumn;
    std::string bottomRow;
  };
  const std::vector<Case> cases = {
      {"glyph", 'y', 2, "y" + std::string(79, ' ')},
      {"carriage return", 0x0D, 1, std::string(80, ' ')},
      {"line feed", 0x0A, 1, std::string(80, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen = UsedScreen();
    MoveCursorTo(screen, 24, 1);
    WriteBytes(screen, std::string(80, 'x'));
    EXPECT_EQ(screen.scrollCount, 0u);
    ExpectCursor(screen, 24, 81);
    PutChar(screen, c.next);
    EXPECT_EQ(screen.scrollCount, 1u);
    ExpectCursor(screen, 24, c.cursorColumn);
    EXPECT_EQ(RowText(screen, 23), std::string(80, 'x'));
    EXPECT_EQ(RowText(screen, 24), c.bottomRow);
  }
}

TEST(TextScreenTest, ScrollingMovesTheWindowAndLeavesTheKeyLine) {
  TextScreen screen = UsedScreen();
  FillWithLetters(screen);
  ToggleKeyLine(screen);
  MoveCursorTo(screen, 24, 1);
  WriteBytes(screen, "\r\r");
  EXPECT_EQ(screen.scrollCount, 2u);
  for (int row = 1; row <= 22; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(RowText(screen, row), std::string(80, static_cast<char>('A' + row + 1)));
  }
  ExpectRowBlank(screen, 23);
  ExpectRowBlank(screen, 24);
  EXPECT_EQ(RowText(screen, 25), kKeyLine80);
  ExpectCursor(screen, 24, 1);
}

TEST(TextScreenTest, TabsStopEveryEightColumns) {
  struct Case {
    platform::ScreenSize geometry;
    int row;
    int startColumn;  // 81 (41) is PendingWrap
    int endRow;
    int endColumn;
    int firstSpace;  // the columns from firstSpace to endColumn - 1 of endRow are spaces
  };
  const std::vector<Case> cases = {
      {k80x25, 3, 1, 3, 9, 1},    {k80x25, 3, 8, 3, 9, 8},    {k80x25, 3, 9, 3, 17, 9},
      {k80x25, 3, 75, 3, 81, 75}, {k80x25, 3, 73, 3, 81, 73}, {k80x25, 3, 81, 4, 9, 1},
      {k40x25, 3, 37, 3, 41, 37}, {k80x25, 24, 81, 24, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.geometry.columns << " columns, row " << c.row
                                    << ", column " << c.startColumn);
    TextScreen screen = UsedScreen(c.geometry);
    FillWithLetters(screen);
    MoveCursorTo(screen, c.row, c.startColumn);
    PutChar(screen, 0x09);
    ExpectCursor(screen, c.endRow, c.endColumn);
    const char letter = static_cast<char>('A' + c.row - 1);
    const bool scrolled = c.row == 24 && c.endRow == 24;
    EXPECT_EQ(screen.scrollCount, scrolled ? 1u : 0u);
    const std::string row = RowText(screen, c.endRow);
    const char before = scrolled ? ' ' : static_cast<char>('A' + c.endRow - 1);
    for (int column = 1; column <= c.geometry.columns; ++column) {
      const bool space = column >= c.firstSpace && column < c.endColumn;
      ASSERT_EQ(row[column - 1], space ? ' ' : before) << "column " << column;
    }
    if (c.endRow != c.row && !scrolled) {
      EXPECT_EQ(RowText(screen, c.row), std::string(c.geometry.columns, letter));
    }
  }
}

TEST(TextScreenTest, LineFeedActsAsCarriageReturn) {
  struct Case {
    int row;
    int column;
    int endRow;
    std::uint32_t scrolls;
  };
  const std::vector<Case> cases = {{5, 40, 6, 0}, {5, 81, 6, 0}, {1, 1, 2, 0}, {24, 40, 24, 1}};
  for (const Case& c : cases) {
    for (const std::uint8_t byte : {std::uint8_t{0x0A}, std::uint8_t{0x0D}}) {
      SCOPED_TRACE(testing::Message()
                   << "byte " << int{byte} << " at " << c.row << "," << c.column);
      TextScreen screen = UsedScreen();
      MoveCursorTo(screen, c.row, c.column);
      PutChar(screen, byte);
      ExpectCursor(screen, c.endRow, 1);
      EXPECT_EQ(screen.scrollCount, c.scrolls);
    }
  }
}

TEST(TextScreenTest, GlyphBytesAmongTheControlBytes) {
  // Bytes below 20h that are not acted on show their glyph and advance; backspace never erases.
  for (const std::uint8_t byte : {0x00, 0x01, 0x06, 0x08, 0x0E, 0x1A, 0x1B}) {
    SCOPED_TRACE(int{byte});
    TextScreen screen = UsedScreen();
    WriteBytes(screen, "ab");
    PutChar(screen, byte);
    EXPECT_EQ(RowText(screen, 1).substr(0, 4), "ab"s + static_cast<char>(byte) + " ");
    ExpectCursor(screen, 1, 4);
  }
}

// The bytes said to be controls are exactly those that PutChar does not show as a glyph in the
// cell at the cursor.
TEST(TextScreenTest, TheControlBytesAreTheOnesNotShown) {
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    TextScreen screen = UsedScreen();
    WriteBytes(screen, "ab");
    PutChar(screen, byte);
    const bool shown =
        CellAt(screen, 1, 3).character == byte && screen.cursorRow == 1 && screen.cursorColumn == 4;
    EXPECT_EQ(IsScreenControl(byte), !shown);
  }
}

TEST(TextScreenTest, BellIsCountedAndDoesNotMove) {
  TextScreen screen = UsedScreen();
  WriteBytes(screen, "ab\x07\x07");
  EXPECT_EQ(screen.pendingBells, 2);
  ExpectCursor(screen, 1, 3);
  EXPECT_EQ(RowText(screen, 1).substr(0, 3), "ab ");
  // Not even PendingWrap ends.
  MoveCursorTo(screen, 4, 81);
  PutChar(screen, 0x07);
  ExpectCursor(screen, 4, 81);
  EXPECT_EQ(screen.pendingBells, 3);
}

TEST(TextScreenTest, CursorBytesMoveWithinTheWindow) {
  struct Case {
    std::uint8_t byte;
    int row;
    int column;
    int endRow;
    int endColumn;
  };
  const std::vector<Case> cases = {
      {0x1C, 5, 10, 5, 11},   {0x1C, 5, 80, 6, 1},    {0x1C, 5, 81, 6, 1},
      {0x1C, 24, 80, 24, 80}, {0x1C, 24, 81, 24, 80}, {0x1D, 5, 10, 5, 9},
      {0x1D, 5, 1, 4, 80},    {0x1D, 1, 1, 1, 1},     {0x1D, 5, 81, 5, 80},
      {0x1E, 5, 10, 4, 10},   {0x1E, 1, 10, 1, 10},   {0x1E, 5, 81, 4, 80},
      {0x1F, 5, 10, 6, 10},   {0x1F, 24, 10, 24, 10}, {0x1F, 25, 10, 25, 10},
      {0x0B, 17, 33, 1, 1},   {0x0B, 17, 81, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "byte " << int{c.byte} << " at " << c.row << "," << c.column);
    TextScreen screen = UsedScreen();
    FillWithLetters(screen);
    const TextScreen before = screen;
    MoveCursorTo(screen, c.row, c.column);
    PutChar(screen, c.byte);
    ExpectCursor(screen, c.endRow, c.endColumn);
    EXPECT_EQ(screen.cells, before.cells);
    EXPECT_EQ(screen.scrollCount, 0u);
  }
}

TEST(TextScreenTest, FormFeedClearsTheWindow) {
  TextScreen screen = UsedScreen();
  FillWithLetters(screen);
  MoveCursorTo(screen, 10, 10);
  PutChar(screen, 0x0C);
  for (int row = 1; row <= 25; ++row)
    ExpectRowBlank(screen, row);
  ExpectCursor(screen, 1, 1);
}

TEST(TextScreenTest, ClearTextWindowBlanksWindowAndRedrawsKeyLine) {
  struct Case {
    platform::ScreenSize geometry;
    bool keyLineOn;
    std::string lastRow;
  };
  const std::vector<Case> cases = {
      {k80x25, false, kBlankRow80},
      {k80x25, true, kKeyLine80},
      {k40x25, true, kKeyLine40},
      {{kVgaRows, kWideColumns}, true, kKeyLine80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.geometry.columns << "x" << c.geometry.rows << " key line " << c.keyLineOn);
    TextScreen screen = UsedScreen(c.geometry);
    screen.keyLineOn = c.keyLineOn;
    FillWithLetters(screen);
    MoveCursorTo(screen, 7, c.geometry.columns + 1);
    ClearTextWindow(screen);
    for (int row = 1; row < c.geometry.rows; ++row)
      ExpectRowBlank(screen, row);
    EXPECT_EQ(RowText(screen, c.geometry.rows), c.lastRow);
    ExpectCursor(screen, 1, 1);
    EXPECT_EQ(screen.scrollCount, 0u);
  }
}

TEST(TextScreenTest, ToggleKeyLineDrawsAndBlanksTheLastRowOnly) {
  TextScreen screen = UsedScreen();
  MoveCursorTo(screen, 12, 34);
  WriteBytes(screen, "text");
  ToggleKeyLine(screen);
  EXPECT_TRUE(screen.keyLineOn);
  EXPECT_EQ(RowText(screen, 25), kKeyLine80);
  EXPECT_EQ(CellAt(screen, 25, 1).attribute, kPrintAttribute);
  ExpectCursor(screen, 12, 38);
  EXPECT_EQ(RowText(screen, 12).substr(33, 4), "text");
  ToggleKeyLine(screen);
  EXPECT_FALSE(screen.keyLineOn);
  ExpectRowBlank(screen, 25);
  ExpectCursor(screen, 12, 38);
}

TEST(TextScreenTest, CursorBackGoesOneCellBack) {
  struct Case {
    int row;
    int column;
    int endRow;
    int endColumn;
  };
  const std::vector<Case> cases = {
      {5, 10, 5, 9}, {5, 1, 4, 80}, {5, 81, 5, 80}, {1, 1, 1, 1}, {1, 2, 1, 1}, {25, 1, 24, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    TextScreen screen = UsedScreen();
    MoveCursorTo(screen, c.row, c.column);
    CursorBack(screen);
    ExpectCursor(screen, c.endRow, c.endColumn);
  }
}

TEST(TextScreenTest, CursorBackWalksBackAcrossRows) {
  TextScreen screen = UsedScreen();
  WriteBytes(screen, std::string(80, 'x') + "yy");
  ExpectCursor(screen, 2, 3);
  for (int i = 0; i < 3; ++i)
    CursorBack(screen);
  ExpectCursor(screen, 1, 80);
  for (int i = 0; i < 200; ++i)
    CursorBack(screen);
  ExpectCursor(screen, 1, 1);
  // Only the cursor moved.
  EXPECT_EQ(RowText(screen, 2).substr(0, 3), "yy ");
}

TEST(TextScreenTest, StartOnTheLastRowScrollsOnceAtFirstUse) {
  TextScreen screen;
  FillWithLetters(screen);
  ScreenSetup(screen, k80x25, 25, 7);
  ExpectCursor(screen, 24, 7);
  EXPECT_TRUE(screen.scrollAtFirstUse);
  EXPECT_FALSE(screen.used);
  const std::uint32_t scrollsAtStart = screen.scrollCount;
  for (int row = 1; row <= 25; ++row)
    ExpectRowBlank(screen, row);

  PutChar(screen, 'A');
  EXPECT_TRUE(screen.used);
  EXPECT_EQ(screen.scrollCount, scrollsAtStart + 1);
  EXPECT_EQ(CellAt(screen, 24, 7).character, 'A');
  ExpectCursor(screen, 24, 8);
  WriteBytes(screen, "BC");
  EXPECT_EQ(screen.scrollCount, scrollsAtStart + 1);
}

TEST(TextScreenTest, SetupElsewhereDoesNotScroll) {
  TextScreen screen;
  ScreenSetup(screen, k40x25, 24, 40);
  ExpectCursor(screen, 24, 40);
  EXPECT_FALSE(screen.scrollAtFirstUse);
  EXPECT_EQ(screen.windowTop, 1);
  EXPECT_EQ(screen.windowBottom, 24);
  EXPECT_EQ(screen.LineWidth(), 40);
  EXPECT_EQ(screen.hardwareCursor, CursorShape::Hidden);
  const std::uint32_t scrolls = screen.scrollCount;
  PutChar(screen, 'A');
  EXPECT_EQ(screen.scrollCount, scrolls);
  EXPECT_TRUE(InPendingWrap(screen));
  EXPECT_EQ(screen.CurrentColumn(), 40);
}

TEST(TextScreenTest, WhatCountsAsFirstUse) {
  struct Case {
    const char* name;
    void (*operation)(TextScreen&);
    bool uses;
  };
  const std::vector<Case> cases = {
      {"PutChar", [](TextScreen& s) { PutChar(s, 'x'); }, true},
      {"PutRun", [](TextScreen& s) { PutRun(s, "x"); }, true},
      {"ClearTextWindow", ClearTextWindow, true},
      {"RedrawKeyLine", RedrawKeyLine, true},
      {"ToggleKeyLine", ToggleKeyLine, true},
      {"CursorBack", CursorBack, true},
      {"ShowCursor", [](TextScreen& s) { ShowCursor(s, CursorShape::Insert); }, true},
      {"HideCursor", HideCursor, true},
      {"TeletypeByte", [](TextScreen& s) { TeletypeByte(s, 0x0D); }, true},
      {"MoveCursorTo", [](TextScreen& s) { MoveCursorTo(s, 3, 3); }, true},
      {"CursorNextRow", CursorNextRow, false},
      {"Bell", Bell, false},
      {"empty PutRun", [](TextScreen& s) { PutRun(s, ""); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen;
    ScreenSetup(screen, k80x25, 25, 1);
    const std::uint32_t scrolls = screen.scrollCount;
    c.operation(screen);
    EXPECT_EQ(screen.used, c.uses);
    EXPECT_EQ(screen.scrollCount, scrolls + (c.uses ? 1u : 0u));
    ScreenFirstUse(screen);
    EXPECT_EQ(screen.scrollCount, scrolls + 1u);
  }
}

TEST(TextScreenTest, CursorNextRowMovesOnlyTheRecord) {
  struct Case {
    int row;
    int column;
    int endRow;
  };
  const std::vector<Case> cases = {{5, 10, 6}, {5, 81, 6}, {23, 1, 24}, {24, 10, 24}, {25, 10, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    TextScreen screen = UsedScreen();
    FillWithLetters(screen);
    MoveCursorTo(screen, c.row, c.column);
    const TextScreen before = screen;
    CursorNextRow(screen);
    ExpectCursor(screen, c.endRow, 1);
    EXPECT_EQ(screen.cells, before.cells);
    EXPECT_EQ(screen.scrollCount, before.scrollCount);
    EXPECT_GT(screen.changeCount, before.changeCount);
  }
}

TEST(TextScreenTest, MoveCursorToClampsIntoTheGrid) {
  struct Case {
    int row;
    int column;
    int endRow;
    int endColumn;
  };
  const std::vector<Case> cases = {
      {3, 4, 3, 4}, {25, 81, 25, 81}, {0, 0, 1, 1}, {-7, 82, 1, 81}, {26, 500, 25, 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    TextScreen screen = UsedScreen();
    MoveCursorTo(screen, c.row, c.column);
    ExpectCursor(screen, c.endRow, c.endColumn);
  }
}

TEST(TextScreenTest, TeletypeBytes) {
  struct Case {
    const char* name;
    int row;
    int column;
    std::string bytes;
    int endRow;
    int endColumn;
    std::uint32_t scrolls;
  };
  const std::vector<Case> cases = {
      {"CR", 24, 10, "\r", 24, 1, 0},
      {"LF keeps the column", 10, 10, "\n", 11, 10, 0},
      {"LF at the bottom scrolls", 24, 10, "\n", 24, 10, 1},
      {"CR LF at the bottom", 24, 10, "\r\n", 24, 1, 1},
      {"CR LF on the key line row", 25, 10, "\r\n", 24, 1, 1},
      {"CR ends PendingWrap", 24, 81, "\r", 24, 1, 0},
      {"glyph in PendingWrap", 24, 81, "z", 24, 2, 1},
      {"bell", 12, 5, "\a", 12, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen = UsedScreen();
    FillWithLetters(screen);
    MoveCursorTo(screen, c.row, c.column);
    for (char b : c.bytes)
      TeletypeByte(screen, static_cast<std::uint8_t>(b));
    ExpectCursor(screen, c.endRow, c.endColumn);
    EXPECT_EQ(screen.scrollCount, c.scrolls);
    // The key line row is never scrolled.
    EXPECT_EQ(RowText(screen, 25), std::string(80, 'Y'));
  }
  TextScreen screen = UsedScreen();
  TeletypeByte(screen, 0x07);
  EXPECT_EQ(screen.pendingBells, 1);
  TeletypeByte(screen, 0x09);  // a glyph on this path
  EXPECT_EQ(CellAt(screen, 1, 1).character, 0x09);
  ExpectCursor(screen, 1, 2);
}

TEST(TextScreenTest, PutRunEqualsPutCharPerByte) {
  struct Case {
    const char* name;
    int row;
    int column;
    bool keyLineOn;
    std::string run;
  };
  const std::vector<Case> cases = {
      {"plain", 3, 1, false, "hello"},
      {"control bytes mid-run", 3, 70, false, "ab\rcd\n\tef\x07gh\x08ij\x1c\x1dk\x1e\x1fl\x0bm"},
      {"crosses the row end", 3, 75, false, std::string(170, 'q')},
      {"ends exactly at the row end", 3, 71, false, "0123456789"},
      {"crosses the window bottom", 23, 50, true, std::string(200, 'w') + "\r\n" + "tail"},
      {"starts in PendingWrap", 24, 81, true, "xyz"},
      {"control in PendingWrap", 10, 81, false,
       "\x1d"
       "a\r"},
      {"tab in PendingWrap", 24, 81, false, "\tq"},
      {"form feed", 10, 10, true,
       "abc\x0c"
       "def"},
      {"glyph control bytes", 24, 78, false, "\x01\x02\x03\x04\x05\x06\x0e\x1b\x7f\xff"},
      {"key line row", 25, 79, true, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen byRun = UsedScreen();
    byRun.keyLineOn = c.keyLineOn;
    RedrawKeyLine(byRun);
    FillWithLetters(byRun);
    MoveCursorTo(byRun, c.row, c.column);
    ShowCursor(byRun, CursorShape::Insert);
    TextScreen byChar = byRun;

    PutRun(byRun, c.run);
    WriteBytes(byChar, c.run);

    EXPECT_EQ(byRun.cells, byChar.cells);
    ExpectCursor(byRun, byChar.cursorRow, byChar.cursorColumn);
    EXPECT_EQ(byRun.scrollCount, byChar.scrollCount);
    EXPECT_EQ(byRun.pendingBells, byChar.pendingBells);
    EXPECT_EQ(byRun.hardwareCursor, byChar.hardwareCursor);
    EXPECT_EQ(byRun.rememberedShapeValid, byChar.rememberedShapeValid);
    EXPECT_EQ(byRun.rememberedShape, byChar.rememberedShape);
    EXPECT_EQ(byRun.keyLineOn, byChar.keyLineOn);
  }
}

TEST(TextScreenTest, ShowCursorSendsOnlyAChangedShape) {
  TextScreen screen = UsedScreen();
  ShowCursor(screen, CursorShape::Overwrite);
  EXPECT_EQ(screen.hardwareCursor, CursorShape::Overwrite);
  std::uint32_t changes = screen.changeCount;
  ShowCursor(screen, CursorShape::Overwrite);
  EXPECT_EQ(screen.changeCount, changes);
  ShowCursor(screen, CursorShape::Insert);
  EXPECT_EQ(screen.hardwareCursor, CursorShape::Insert);
  EXPECT_GT(screen.changeCount, changes);
  HideCursor(screen);
  EXPECT_EQ(screen.hardwareCursor, CursorShape::Hidden);
  changes = screen.changeCount;
  HideCursor(screen);
  EXPECT_EQ(screen.changeCount, changes);
  // A clear forgets the shape sent last: the same shape goes out again.
  ClearTextWindow(screen);
  EXPECT_FALSE(screen.rememberedShapeValid);
  changes = screen.changeCount;
  HideCursor(screen);
  EXPECT_GT(screen.changeCount, changes);
  EXPECT_EQ(screen.hardwareCursor, CursorShape::Hidden);
}

TEST(TextScreenTest, WritingHidesTheHardwareCursor) {
  for (const std::uint8_t byte : {std::uint8_t{'a'}, std::uint8_t{0x0D}, std::uint8_t{0x1C}}) {
    SCOPED_TRACE(int{byte});
    TextScreen screen = UsedScreen();
    ShowCursor(screen, CursorShape::Insert);
    PutChar(screen, byte);
    EXPECT_EQ(screen.hardwareCursor, CursorShape::Hidden);
  }
}

TEST(TextScreenTest, ChangesAreCounted) {
  TextScreen screen = UsedScreen();
  const std::vector<void (*)(TextScreen&)> operations = {
      [](TextScreen& s) { PutChar(s, 'a'); },
      [](TextScreen& s) { PutRun(s, "bc"); },
      [](TextScreen& s) { PutChar(s, 0x0D); },
      [](TextScreen& s) { PutChar(s, 0x1E); },
      ClearTextWindow,
      RedrawKeyLine,
      ToggleKeyLine,
      CursorBack,
      CursorNextRow,
      [](TextScreen& s) { MoveCursorTo(s, 5, 5); },
      [](TextScreen& s) { ShowCursor(s, CursorShape::Overwrite); },
      HideCursor,
      [](TextScreen& s) { TeletypeByte(s, 'z'); },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    const std::uint32_t before = screen.changeCount;
    operations[i](screen);
    EXPECT_GT(screen.changeCount, before);
  }
  const std::uint32_t before = screen.changeCount;
  Bell(screen);
  EXPECT_EQ(screen.changeCount, before);
  EXPECT_EQ(screen.pendingBells, 1);
}

// The rows each operation stamps as changed, starting at 10,75 with text on rows 1 to 24 and
// the key line on: what the frame renderer will look at.
TEST(TextScreenTest, WritesStampTheRowsTheyChange) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> operation;
    std::vector<int> rows;
  };
  std::vector<int> window;
  for (int row = 1; row <= 24; ++row)
    window.push_back(row);
  std::vector<int> all = window;
  all.push_back(25);
  const std::vector<Case> cases = {
      {"a glyph", [](TextScreen& s) { PutChar(s, 'a'); }, {10}},
      {"a run across the row end", [](TextScreen& s) { PutRun(s, "abcdefghij"); }, {10, 11}},
      {"a tab", [](TextScreen& s) { PutChar(s, 0x09); }, {10}},
      {"a teletype glyph", [](TextScreen& s) { TeletypeByte(s, 'z'); }, {10}},
      {"a cell written in place", [](TextScreen& s) { CellAt(s, 7, 1).character = 'q'; }, {7}},
      {"cursor bytes and moves",
       [](TextScreen& s) {
         WriteBytes(s, "\r\x1c\x1d\x1e\x1f\x0b\x07");
         CursorBack(s);
         CursorNextRow(s);
         MoveCursorTo(s, 20, 3);
       },
       {}},
      {"the cursor's shape", [](TextScreen& s) { ShowCursor(s, CursorShape::Insert); }, {}},
      {"a scroll",
       [](TextScreen& s) {
         MoveCursorTo(s, 24, 1);
         PutChar(s, 0x0D);
       },
       window},
      {"a cleared window", ClearTextWindow, all},
      {"the key line switched", ToggleKeyLine, {25}},
      {"the key line switched off at the end", ScreenRestore, {25}},
      {"a new set-up", [](TextScreen& s) { ScreenSetup(s, k80x25, 1, 1); }, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen = UsedScreen();
    FillWithLetters(screen);
    ToggleKeyLine(screen);
    MoveCursorTo(screen, 10, 75);
    const std::uint64_t drawn = screen.cellStamp;
    c.operation(screen);
    std::vector<int> changed;
    for (int row = 1; row <= 25; ++row) {
      if (RowChangedSince(screen, row, drawn)) changed.push_back(row);
    }
    EXPECT_EQ(changed, c.rows);
  }
}

TEST(TextScreenTest, RestoreSwitchesTheKeyLineOffAndShowsTheStartShape) {
  struct Case {
    CursorShape startShape;
    CursorShape shown;
  };
  const std::vector<Case> cases = {
      {CursorShape::Overwrite, CursorShape::Overwrite},
      {CursorShape::Insert, CursorShape::Insert},
      {CursorShape::Hidden, CursorShape::Overwrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.startShape));
    TextScreen screen = UsedScreen();
    screen.startShape = c.startShape;
    ToggleKeyLine(screen);
    WriteBytes(screen, "report\r");
    ScreenRestore(screen);
    EXPECT_FALSE(screen.keyLineOn);
    ExpectRowBlank(screen, 25);
    EXPECT_EQ(RowText(screen, 1).substr(0, 7), "report ");
    EXPECT_EQ(screen.hardwareCursor, c.shown);
    ExpectCursor(screen, 2, 1);
  }
}

// Whatever arrives, the cursor stays on the grid (PendingWrap column included).
TEST(TextScreenTest, CursorNeverLeavesTheGrid) {
  for (const platform::ScreenSize geometry :
       {k80x25, k40x25, platform::ScreenSize{kEgaRows, kWideColumns}}) {
    SCOPED_TRACE(testing::Message() << geometry.columns << "x" << geometry.rows);
    TextScreen screen;
    ScreenSetup(screen, geometry, geometry.rows, geometry.columns);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pick(0, 299);
    for (int step = 0; step < 20000; ++step) {
      const int choice = pick(random);
      if (choice < 256) {
        PutChar(screen, static_cast<std::uint8_t>(choice));
      } else if (choice < 270) {
        CursorBack(screen);
      } else if (choice < 275) {
        CursorNextRow(screen);
      } else if (choice < 280) {
        TeletypeByte(screen, static_cast<std::uint8_t>(choice % 2 == 0 ? 0x0A : 'x'));
      } else if (choice < 285) {
        MoveCursorTo(screen, (choice - 282) * 30, (choice - 282) * 50);
      } else if (choice < 290) {
        ToggleKeyLine(screen);
      } else {
        PutRun(screen,
               "\tab\x1c\x1f\x1f" + std::string(static_cast<std::size_t>(choice - 250), 'r'));
      }
      ASSERT_GE(screen.cursorRow, 1);
      ASSERT_LE(screen.cursorRow, geometry.rows);
      ASSERT_GE(screen.cursorColumn, 1);
      ASSERT_LE(screen.cursorColumn, geometry.columns + 1);
    }
  }
}

}  // namespace
}  // namespace lexdrill
