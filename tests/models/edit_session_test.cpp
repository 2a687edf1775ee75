#include "models/edit_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/key_code.h"
#include "models/text_screen.h"

namespace lexdrill {
namespace {

constexpr KeyCode Ext(std::uint8_t scanCode) {
  return {0, scanCode};
}
constexpr KeyCode Ch(std::uint8_t character) {
  return {character, 0};
}

constexpr KeyCode kLeft = Ext(scan::kLeft);
constexpr KeyCode kRight = Ext(scan::kRight);
constexpr KeyCode kHome = Ext(scan::kHome);
constexpr KeyCode kEnd = Ext(scan::kEnd);
constexpr KeyCode kIns = Ext(scan::kInsert);
constexpr KeyCode kDel = Ext(scan::kDelete);
constexpr KeyCode kCtrlLeft = Ext(scan::kCtrlLeft);
constexpr KeyCode kCtrlRight = Ext(scan::kCtrlRight);
constexpr KeyCode kCtrlEnd = Ext(scan::kCtrlEnd);
constexpr KeyCode kBackspace = Ch(0x08);
constexpr KeyCode kTab = Ch(0x09);
constexpr KeyCode kCtrlJ = Ch(0x0A);
constexpr KeyCode kEnter = Ch(0x0D);
constexpr KeyCode kEsc = Ch(0x1B);
constexpr KeyCode kCtrlT = Ch(0x14);
constexpr KeyCode kCtrlC = Ch(0x03);

// Keys typed one at a time (the group is put into the line after each key, as when no
// further key is waiting), or arriving together as type-ahead.
struct Step {
  std::vector<KeyCode> keys;
  bool together = false;
};
using Script = std::vector<Step>;

Step Keys(std::vector<KeyCode> keys) {
  return {std::move(keys), false};
}

std::vector<KeyCode> KeysOf(std::string_view text) {
  std::vector<KeyCode> keys;
  for (const char c : text)
    keys.push_back(Ch(static_cast<std::uint8_t>(c)));
  return keys;
}
Step Typed(std::string_view text) {
  return {KeysOf(text), false};
}
Step Burst(std::string_view text) {
  return {KeysOf(text), true};
}

// A screen with the cursor at row, column, a prompt written there, and a line begun after it.
struct Editor {
  TextScreen screen;
  EditSession session;

  explicit Editor(std::string_view prompt = "? ", int row = 1, bool echoOn = true,
                  bool outputOnConsole = true) {
    ScreenSetup(screen, kStandardScreen, row, 1);
    PutRun(screen, prompt);
    BeginLine(session, screen, echoOn, outputOnConsole);
  }

  KeyOutcome Run(const Script& script) {
    KeyOutcome outcome = KeyOutcome::Continue;
    for (const Step& step : script) {
      for (const KeyCode key : step.keys) {
        outcome = HandleKey(session, key);
        if (!step.together) PutTypeAhead(session);
      }
      PutTypeAhead(session);
    }
    return outcome;
  }

  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= screen.geometry.columns; ++column) {
      text.push_back(static_cast<char>(CellAt(screen, row, column).character));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

struct LineCase {
  std::string name;
  Script script;
  std::string line;
  int position = 0;
  bool insertMode = false;
  int bells = 0;
};

// The screen rows that show the text, without trailing blanks.
std::vector<std::string> RowsOf(const std::string& text, int rows) {
  std::vector<std::string> result;
  for (int row = 0; row < rows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * 80;
    std::string part = start < text.size() ? text.substr(start, 80) : "";
    result.push_back(part.substr(0, part.find_last_not_of(' ') + 1));
  }
  return result;
}

void ExpectLineCases(const std::vector<LineCase>& cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    EXPECT_EQ(editor.Run(c.script), KeyOutcome::Continue);
    const EditSession& session = editor.session;
    EXPECT_EQ(session.line.View(), c.line);
    EXPECT_EQ(session.line.bytes[session.line.length], 0);
    EXPECT_EQ(session.line.position, c.position);
    EXPECT_EQ(session.insertMode, c.insertMode);
    EXPECT_EQ(session.pendingBells, c.bells);
    EXPECT_FALSE(session.done);
    // The screen shows the prompt and the line, blanks after it, and the cursor on byte P.
    const std::vector<std::string> rows = RowsOf("? " + c.line, 5);
    for (int row = 1; row <= 5; ++row) {
      EXPECT_EQ(editor.Row(row), rows[row - 1]) << row;
    }
    const int cell = 2 + c.position;
    EXPECT_EQ(editor.screen.cursorRow, 1 + cell / 80);
    EXPECT_EQ(editor.screen.cursorColumn, 1 + cell % 80);
  }
}

TEST(EditSessionTest, TheLineLimit) {
  const std::string full(255, 'a');
  const std::string most(250, 'a');
  ExpectLineCases({
      {.name = "256th character",
       .script = {Burst(full), Typed("b")},
       .line = full,
       .position = 255,
       .bells = 1},
      {.name = "ten together at 250",
       .script = {Burst(most), Burst("bbbbbbbbbb")},
       .line = most,
       .position = 250,
       .bells = 1},
      {.name = "ten one at a time at 250",
       .script = {Burst(most), Typed("bbbbbbbbbb")},
       .line = most + "bbbbb",
       .position = 255,
       .bells = 5},
      {.name = "overwrite inside a full line",
       .script = {Burst(full), Keys({kHome}), Typed("x")},
       .line = "x" + full.substr(1),
       .position = 1},
      {.name = "insert into a full line",
       .script = {Burst(full), Keys({kHome, kIns}), Typed("x")},
       .line = full,
       .position = 0,
       .insertMode = true,
       .bells = 1},
      {.name = "Tab refused whole",
       .script = {Burst(most), Keys({kTab})},
       .line = most,
       .position = 250,
       .bells = 1},
      {.name = "Right at the end of a full line",
       .script = {Burst(full), Keys({kRight})},
       .line = full,
       .position = 255,
       .bells = 1},
      {.name = "a group over 16 is put in pieces",
       .script = {Burst("abcdefghijklmnopqrst")},
       .line = "abcdefghijklmnopqrst",
       .position = 20},
  });
}

TEST(EditSessionTest, TypingAndMoving) {
  ExpectLineCases({
      {.name = "typing", .script = {Typed("desk")}, .line = "desk", .position = 4},
      {.name = "overwrite past the end",
       .script = {Typed("abcd"), Keys({kHome, kRight}), Burst("xyz12")},
       .line = "axyz12",
       .position = 6},
      {.name = "insert inside",
       .script = {Typed("abc"), Keys({kHome, kIns}), Typed("xy")},
       .line = "xyabc",
       .position = 2,
       .insertMode = true},
      {.name = "Home", .script = {Typed("abc"), Keys({kHome})}, .line = "abc", .position = 0},
      {.name = "Home then End",
       .script = {Typed("abc"), Keys({kHome, kEnd})},
       .line = "abc",
       .position = 3},
      {.name = "Right inside",
       .script = {Typed("abc"), Keys({kHome, kRight})},
       .line = "abc",
       .position = 1},
      {.name = "Right at the end types a space",
       .script = {Typed("ab"), Keys({kRight})},
       .line = "ab ",
       .position = 3},
      {.name = "Left at the start",
       .script = {Typed("ab"), Keys({kHome, kLeft})},
       .line = "ab",
       .position = 0},
      {.name = "Tab at 5",
       .script = {Typed("abcde"), Keys({kTab})},
       .line = "abcde   ",
       .position = 8},
      {.name = "Tab at 8",
       .script = {Typed("abcdefgh"), Keys({kTab})},
       .line = "abcdefgh        ",
       .position = 16},
      {.name = "Tab in insert mode",
       .script = {Typed("abcdefgh"), Keys({kHome, kIns, kTab})},
       .line = "        abcdefgh",
       .position = 8,
       .insertMode = true},
      {.name = "Tab overwrites",
       .script = {Typed("abcdefgh"), Keys({kHome, kRight, kRight, kTab})},
       .line = "ab      ",
       .position = 8},
      // Ctrl+Backspace and a DEL byte are characters; Ctrl+A shows its glyph.
      {"7Fh is a byte", {Typed("ab\x7F")}, "ab\x7F", 3, false, 0},
      {.name = "Ctrl+A is a byte", .script = {Typed("\x01")}, .line = "\x01", .position = 1},
  });
}

TEST(EditSessionTest, Deleting) {
  ExpectLineCases({
      {.name = "Backspace at 0 removes the first byte",
       .script = {Typed("abc"), Keys({kHome, kBackspace})},
       .line = "bc",
       .position = 0},
      {.name = "Backspace inside",
       .script = {Typed("abc"), Keys({kLeft, kBackspace})},
       .line = "ac",
       .position = 1},
      {.name = "Backspace at the end",
       .script = {Typed("abc"), Keys({kBackspace})},
       .line = "ab",
       .position = 2},
      {.name = "Backspace on an empty line",
       .script = {Keys({kBackspace})},
       .line = "",
       .position = 0},
      {.name = "Del inside",
       .script = {Typed("abc"), Keys({kLeft, kLeft, kDel})},
       .line = "ac",
       .position = 1},
      {.name = "Del at the end",
       .script = {Typed("abc"), Keys({kDel})},
       .line = "abc",
       .position = 3},
      {.name = "erase to the end",
       .script = {Typed("abcdef"), Keys({kHome, kRight, kRight, kCtrlEnd})},
       .line = "ab",
       .position = 2},
      {.name = "Ctrl+E erases to the end",
       .script = {Typed("abcdef"), Keys({kLeft, Ch(0x05)})},
       .line = "abcde",
       .position = 5},
      {.name = "Esc",
       .script = {Typed("hello"), Keys({kLeft, kLeft, kEsc})},
       .line = "",
       .position = 0},
      {.name = "Ctrl+U", .script = {Typed("hello"), Keys({Ch(0x15)})}, .line = "", .position = 0},
  });
}

TEST(EditSessionTest, InsertModeAfterEachKey) {
  struct Case {
    KeyCode key;
    bool insertAfter;
  };
  const std::vector<Case> cases = {
      {kCtrlLeft, false}, {kCtrlEnd, false},  {kCtrlRight, false},    {kCtrlJ, false},
      {kHome, false},     {kEnd, false},      {kEsc, false},          {kRight, false},
      {kLeft, false},     {kBackspace, true}, {kTab, true},           {kIns, false},
      {kCtrlT, true},     {kDel, true},       {Ext(scan::kUp), true}, {Ext(scan::kF1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.key.character} << "/" << int{c.key.scan});
    Editor editor;
    editor.Run({Typed("abc"), Keys({kHome, kRight, kIns})});
    ASSERT_TRUE(editor.session.insertMode);
    EXPECT_EQ(WaitingCursor(editor.session), CursorShape::Insert);
    editor.Run({Keys({c.key})});
    EXPECT_EQ(editor.session.insertMode, c.insertAfter);
    EXPECT_EQ(WaitingCursor(editor.session),
              c.insertAfter ? CursorShape::Insert : CursorShape::Overwrite);
  }
}

TEST(EditSessionTest, WordMoves) {
  struct Case {
    std::string name;
    std::string text;
    Script moves;                // after the text is typed
    std::vector<int> positions;  // after each key of the moves
  };
  const std::vector<Case> cases = {
      {"left over letters, digits and separators",
       "ab12 cd,ef  x9",
       {Keys({kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft})},
       {12, 8, 5, 0, 0}},
      {"right over letters, digits and separators",
       "ab12 cd,ef  x9",
       {Keys({kHome, kCtrlRight, kCtrlRight, kCtrlRight, kCtrlRight, kCtrlRight})},
       {0, 5, 8, 12, 14, 14}},
      {"Ctrl+B and Ctrl+F", "one two", {Keys({Ch(0x02), Ch(0x02), Ch(0x06)})}, {4, 0, 4}},
      {"from inside a word",
       "hello world",
       {Keys({kLeft, kLeft, kCtrlLeft, kRight, kCtrlRight})},
       {10, 9, 6, 7, 11}},
      {"other bytes separate words",
       "a_b\xA4"
       "c",
       {Keys({kCtrlLeft, kCtrlLeft, kCtrlLeft})},
       {4, 2, 0}},
      {"trailing separators", "ab  ", {Keys({kHome, kCtrlRight})}, {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    editor.Run({Typed(c.text)});
    std::size_t index = 0;
    for (const Step& step : c.moves) {
      for (const KeyCode key : step.keys) {
        ASSERT_LT(index, c.positions.size());
        HandleKey(editor.session, key);
        const int position = c.positions[index++];
        EXPECT_EQ(editor.session.line.position, position) << "key " << index;
        EXPECT_EQ(editor.screen.cursorColumn, 3 + position) << "key " << index;
      }
    }
    EXPECT_EQ(editor.session.line.View(), c.text);
    EXPECT_EQ(editor.session.pendingBells, 0);
  }
}

TEST(EditSessionTest, KeysWithoutAnAction) {
  struct Case {
    std::string name;
    KeyCode key;
    int bells;
  };
  std::vector<Case> cases = {
      {"Up", Ext(scan::kUp), 1},
      {"Down", Ext(scan::kDown), 1},
      {"PgUp", Ext(scan::kPageUp), 1},
      {"PgDn", Ext(scan::kPageDown), 1},
      {"Ctrl+Home", Ext(scan::kCtrlHome), 1},
      {"Ctrl+PgDn", Ext(scan::kCtrlPageDown), 1},
      {"Shift+Tab", Ext(scan::kShiftTab), 1},
      {"unknown key", Ext(scan::kUnknown), 1},
      {"Ctrl+G", Ch(0x07), 1},
      {"Ctrl+L", Ch(0x0C), 1},
      {"NUL byte", Ext(0x03), 1},
      {"Ctrl+J", kCtrlJ, 0},
      {"F11", Ext(scan::kF11), 0},
      {"F12", Ext(scan::kF12), 0},
  };
  for (int f = 0; f < 10; ++f) {
    cases.push_back(
        {"F" + std::to_string(f + 1), Ext(static_cast<std::uint8_t>(scan::kF1 + f)), 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    editor.Run({Typed("abc"), Keys({kLeft})});
    const std::uint32_t changes = editor.screen.changeCount;
    EXPECT_EQ(editor.Run({Keys({c.key})}), KeyOutcome::Continue);
    EXPECT_EQ(editor.session.pendingBells, c.bells);
    EXPECT_EQ(editor.session.line.View(), "abc");
    EXPECT_EQ(editor.session.line.position, 2);
    EXPECT_EQ(editor.screen.changeCount, changes);
    EXPECT_EQ(editor.screen.pendingBells, 0);  // the driver sounds the bells
  }
}

TEST(EditSessionTest, EnterInsideTheLine) {
  Editor editor;
  editor.Run({Typed("abcdef"), Keys({kHome, kRight, kRight})});
  EXPECT_EQ(editor.Run({Keys({kEnter})}), KeyOutcome::Finished);
  EXPECT_TRUE(editor.session.done);
  EXPECT_EQ(editor.session.line.View(), "abcdef");
  EXPECT_EQ(editor.Row(1), "? abcdef");
  EXPECT_EQ(editor.screen.cursorRow, 1);
  EXPECT_EQ(editor.screen.cursorColumn, 5);
}

TEST(EditSessionTest, EnterPutsTheTypeAheadInFirst) {
  Editor editor;
  Step step = Burst("ab");
  step.keys.push_back(kEnter);
  EXPECT_EQ(editor.Run({step}), KeyOutcome::Finished);
  EXPECT_EQ(editor.session.line.View(), "ab");
  EXPECT_EQ(editor.screen.cursorColumn, 5);
}

TEST(EditSessionTest, EnterWithOutputRedirectedLeavesTheScreen) {
  Editor editor("? ", 1, true, false);
  editor.Run({Typed("abcdef"), Keys({kHome, kRight})});
  const TextScreen before = editor.screen;
  EXPECT_EQ(editor.Run({Keys({kEnter})}), KeyOutcome::Finished);
  EXPECT_EQ(editor.session.line.View(), "abcdef");
  EXPECT_EQ(editor.screen.cells, before.cells);
  EXPECT_EQ(editor.screen.cursorRow, before.cursorRow);
  EXPECT_EQ(editor.screen.cursorColumn, before.cursorColumn);
  EXPECT_EQ(editor.screen.changeCount, before.changeCount);
}

TEST(EditSessionTest, BreakGoesToTheEnd) {
  for (const KeyCode key : {kCtrlC, kBreakKey}) {
    SCOPED_TRACE(int{key.character});
    Editor editor;
    editor.Run({Typed("abcdef"), Keys({kHome, kRight, kIns})});
    EXPECT_EQ(editor.Run({Keys({key})}), KeyOutcome::Break);
    EXPECT_TRUE(editor.session.done);
    EXPECT_FALSE(editor.session.insertMode);
    EXPECT_EQ(editor.session.line.View(), "abcdef");
    EXPECT_EQ(editor.session.line.position, 6);
    EXPECT_EQ(editor.screen.cursorColumn, 9);
  }
}

TEST(EditSessionTest, CtrlTSwitchesTheKeyLineOnly) {
  for (const bool echoOn : {true, false}) {
    SCOPED_TRACE(echoOn);
    Editor editor("? ", 1, echoOn, echoOn);
    editor.Run({Typed("ab"), Keys({kLeft})});
    editor.Run({Keys({kCtrlT})});
    EXPECT_TRUE(editor.screen.keyLineOn);
    EXPECT_EQ(editor.Row(25).substr(0, 2), "1 ");
    EXPECT_EQ(editor.session.line.View(), "ab");
    EXPECT_EQ(editor.session.line.position, 1);
    EXPECT_EQ(editor.screen.cursorColumn, echoOn ? 4 : 3);
    editor.Run({Keys({kCtrlT})});
    EXPECT_FALSE(editor.screen.keyLineOn);
    EXPECT_EQ(editor.Row(25), "");
  }
}

TEST(EditSessionTest, PromptEndingInTheLastColumn) {
  Editor editor(std::string(78, 'p') + "? ");
  EXPECT_EQ(editor.screen.cursorRow, 2);
  EXPECT_EQ(editor.screen.cursorColumn, 1);
  EXPECT_EQ(editor.screen.hardwareCursor, CursorShape::Hidden);
  editor.Run({Typed("x")});
  EXPECT_EQ(editor.Row(1), std::string(78, 'p') + "?");
  EXPECT_EQ(editor.Row(2), "x");
  EXPECT_EQ(editor.screen.cursorColumn, 2);
}

TEST(EditSessionTest, LineAcrossTheRowEnd) {
  std::string text;
  for (int i = 0; i < 80; ++i)
    text.push_back(static_cast<char>('A' + i % 26));
  Editor editor;
  editor.Run({Typed(text)});
  // Bytes 0..77 fill columns 3..80 of row 1; bytes 78 and 79 go to row 2.
  EXPECT_EQ(editor.Row(1), "? " + text.substr(0, 78));
  EXPECT_EQ(editor.Row(2), text.substr(78));
  EXPECT_EQ(editor.screen.cursorRow, 2);
  EXPECT_EQ(editor.screen.cursorColumn, 3);
  struct Expected {
    int row;
    int column;
  };
  for (const Expected e : {Expected{2, 2}, Expected{2, 1}, Expected{1, 80}, Expected{1, 79}}) {
    editor.Run({Keys({kLeft})});
    EXPECT_EQ(editor.screen.cursorRow, e.row);
    EXPECT_EQ(editor.screen.cursorColumn, e.column);
  }
  EXPECT_EQ(editor.session.line.position, 76);
  // Right back across the row end.
  editor.Run({Keys({kRight, kRight})});
  EXPECT_EQ(editor.screen.cursorRow, 2);
  EXPECT_EQ(editor.screen.cursorColumn, 1);
}

TEST(EditSessionTest, LineEndingInTheLastColumn) {
  const std::string text(78, 'w');
  Editor editor;
  editor.Run({Typed(text)});
  // The cursor for the next byte shows at column 1 of the next row, not past the row end.
  EXPECT_FALSE(InPendingWrap(editor.screen));
  EXPECT_EQ(editor.screen.cursorRow, 2);
  EXPECT_EQ(editor.screen.cursorColumn, 1);
  editor.Run({Keys({kLeft})});
  EXPECT_EQ(editor.screen.cursorRow, 1);
  EXPECT_EQ(editor.screen.cursorColumn, 80);
  editor.Run({Keys({kHome, kEnd})});
  EXPECT_EQ(editor.screen.cursorRow, 2);
  EXPECT_EQ(editor.screen.cursorColumn, 1);
}

TEST(EditSessionTest, LineEndingInTheLastColumnOfTheBottomRow) {
  const std::string text(78, 'w');
  Editor editor("? ", 24);
  const std::uint32_t scrolls = editor.screen.scrollCount;
  editor.Run({Typed(text)});
  EXPECT_EQ(editor.screen.scrollCount, scrolls + 1);
  EXPECT_EQ(editor.Row(23), "? " + text);
  EXPECT_EQ(editor.Row(24), "");
  EXPECT_EQ(editor.screen.cursorRow, 24);
  EXPECT_EQ(editor.screen.cursorColumn, 1);
}

TEST(EditSessionTest, EnterInsideALineThatEndsInTheLastCellOfTheWindow) {
  // The move to the end scrolls the window; the cursor stays on the cell where Enter was
  // pressed, which is now one row higher.
  Editor editor("? ", 24);
  editor.Run({Typed(std::string(77, 'w')), Keys({kLeft, kIns}), Typed("x")});
  ASSERT_EQ(editor.Row(24), "? " + std::string(76, 'w') + "xw");
  ASSERT_EQ(editor.screen.cursorColumn, 80);
  EXPECT_EQ(editor.Run({Keys({kEnter})}), KeyOutcome::Finished);
  EXPECT_EQ(editor.Row(23), "? " + std::string(76, 'w') + "xw");
  EXPECT_EQ(editor.screen.cursorRow, 23);
  EXPECT_EQ(editor.screen.cursorColumn, 80);
}

TEST(EditSessionTest, NothingShownWithEchoOff) {
  Editor editor(std::string(78, 'p') + "? ", 1, false, false);
  const TextScreen before = editor.screen;
  EXPECT_EQ(editor.Run({Typed("abc\x7F"), Keys({kHome, kDel, kTab, kEnd, kBackspace}), Typed("xy"),
                        Keys({kCtrlLeft, kRight, kEsc}), Typed("desk"),
                        Keys({Ext(scan::kUp), kLeft, kEnter})}),
            KeyOutcome::Finished);
  EXPECT_EQ(editor.session.line.View(), "desk");
  EXPECT_EQ(editor.session.pendingBells, 1);
  EXPECT_EQ(editor.screen.cells, before.cells);
  EXPECT_EQ(editor.screen.cursorRow, before.cursorRow);
  EXPECT_EQ(editor.screen.cursorColumn, before.cursorColumn);
  EXPECT_EQ(editor.screen.hardwareCursor, before.hardwareCursor);
  EXPECT_EQ(editor.screen.changeCount, before.changeCount);
}

// The redraw writes from the first changed position on: cells of the line before it are not
// written again (here they are marked so that a rewrite would show).
TEST(EditSessionTest, RedrawStartsAtTheFirstChange) {
  struct Case {
    std::string name;
    Script before;
    int marked;  // cells of the first bytes marked
    Script change;
    std::string row1;
  };
  const std::vector<Case> cases = {
      {"typing at the end", {Typed("abcdef")}, 6, {Typed("g")}, "? ######g"},
      {"a type-ahead group at the end", {Typed("abcdef")}, 6, {Burst("ghi")}, "? ######ghi"},
      {"Backspace inside",
       {Typed("abcdef"), Keys({kLeft, kLeft, kLeft})},
       2,
       {Keys({kBackspace})},
       "? ##def"},
      {"Del inside", {Typed("abcdef"), Keys({kLeft, kLeft, kLeft})}, 3, {Keys({kDel})}, "? ###ef"},
      {"insert inside",
       {Typed("abcdef"), Keys({kLeft, kLeft, kIns})},
       4,
       {Typed("x")},
       "? ####xef"},
      {"erase to the end",
       {Typed("abcdef"), Keys({kLeft, kLeft})},
       4,
       {Keys({kCtrlEnd})},
       "? ####"},
      // Right writes again only the bytes it passes over.
      {"Right inside", {Typed("abcdef"), Keys({kHome})}, 6, {Keys({kRight, kRight})}, "? ab####"},
      {"Home from the end", {Typed("abcdef")}, 6, {Keys({kHome})}, "? ######"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    editor.Run(c.before);
    for (int i = 0; i < c.marked; ++i)
      CellAt(editor.screen, 1, 3 + i).character = '#';
    editor.Run(c.change);
    EXPECT_EQ(editor.Row(1), c.row1);
  }
}

TEST(EditSessionTest, EachLineStartsAfresh) {
  Editor editor;
  editor.Run({Typed("abc"), Keys({kIns}), Burst("x")});
  editor.session.pendingBells = 2;
  BeginLine(editor.session, editor.screen, true, true);
  EXPECT_EQ(editor.session.line.length, 0);
  EXPECT_EQ(editor.session.line.position, 0);
  EXPECT_EQ(editor.session.group.count, 0);
  EXPECT_FALSE(editor.session.insertMode);
  EXPECT_FALSE(editor.session.done);
  EXPECT_EQ(editor.session.pendingBells, 0);
  EXPECT_EQ(WaitingCursor(editor.session), CursorShape::Overwrite);
}

}  // namespace
}  // namespace lexdrill
