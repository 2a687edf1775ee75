#include "console/screen_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "console/code_page.h"
#include "console/text_screen.h"
#include "support/vt_model.h"

namespace lexdrill {
namespace {

using testing::Feed;
using testing::MakeVtModel;
using testing::VtCell;
using testing::VtCellAt;
using testing::VtModel;
using testing::VtRowText;

constexpr std::string_view kGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kEraseScreen = "\x1b[2J";

// How a take-over for the 80x25 grid starts: a terminal the grid covers is erased in the grid's
// colours; a larger one in its own, so that what lies beside the grid keeps them.
std::string TakeOverStart(TerminalSize size) {
  if (size.rows <= 25 && size.columns <= 80) return std::string(kGreyOnBlack) + "\x1b[H\x1b[2J";
  return "\x1b[0m\x1b[H\x1b[2J";
}

std::size_t Occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// What a terminal shows before the program starts: coloured text on every row.
void FillWithEarlierOutput(VtModel& vt) {
  std::string line;
  while (static_cast<int>(line.size()) < vt.columns)
    line += "$ old output ";
  line.resize(static_cast<std::size_t>(vt.columns - 1));
  std::string junk = "\x1b[1;33;44m";
  for (int row = 1; row <= vt.rows; ++row) {
    junk += "\x1b[" + std::to_string(row) + ";1H" + line;
  }
  Feed(vt, junk);
}

// A text screen, the record of what the terminal shows, and a model of that terminal.
struct Rig {
  TextScreen screen;
  ShownScreen shown;
  VtModel vt;
  bool utf8;
  std::vector<std::string> frames;

  explicit Rig(TerminalSize size, bool utf8 = true, bool lineFeedReturns = false,
               vt::CursorDialect dialect = vt::CursorDialect::Decscusr)
      : vt(MakeVtModel(size.rows, size.columns)), utf8(utf8) {
    vt.lineFeedReturns = lineFeedReturns;
    shown.dialect = dialect;
    ScreenSetup(screen, {80, 25}, 1, 1);
    FillWithEarlierOutput(vt);
    std::string out;
    TakeOverTerminal(screen, shown, size, utf8, out);
    Feed(vt, out);
  }

  std::string Frame() {
    std::string out;
    RenderFrame(screen, shown, out);
    Feed(vt, out);
    frames.push_back(out);
    return out;
  }
};

// The colours an attribute byte shows in: the adapter orders its colours blue-green-red, SGR
// red-green-blue.
VtCell ExpectedCell(ScreenCell cell, bool utf8) {
  constexpr std::array<int, 8> kSgrColour{0, 4, 2, 6, 1, 5, 3, 7};
  VtCell expected;
  expected.glyph =
      utf8 ? GlyphOf(cell.character) : static_cast<char32_t>(AsciiFallback(cell.character));
  expected.foreground = kSgrColour[cell.attribute & 7];
  expected.background = kSgrColour[(cell.attribute >> 4) & 7];
  expected.bold = (cell.attribute & 0x08) != 0;
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

// The terminal shows the grid from its top-left corner, from the view's top row, and nothing
// beside or below it; the cursor is where the screen has it.
void ExpectShowsGrid(const Rig& rig) {
  const TextScreen& screen = rig.screen;
  const VtModel& vt = rig.vt;
  EXPECT_TRUE(vt.unknown.empty()) << "first not interpreted: " << vt.unknown.front();
  const int viewTop = rig.shown.viewTop;
  ASSERT_GE(screen.cursorRow, viewTop);
  ASSERT_LT(screen.cursorRow, viewTop + vt.rows);
  for (int row = 1; row <= vt.rows; ++row) {
    const int gridRow = viewTop + row - 1;
    for (int column = 1; column <= vt.columns; ++column) {
      const bool inGrid = gridRow <= screen.geometry.rows && column <= screen.geometry.columns;
      const VtCell expected =
          inGrid ? ExpectedCell(CellAt(screen, gridRow, column), rig.utf8) : VtCell{};
      if (VtCellAt(vt, row, column) != expected) {
        ADD_FAILURE() << "terminal row " << row << ", column " << column << "; the row shows\n"
                      << VtRowText(vt, row);
        return;
      }
    }
  }
  if (screen.hardwareCursor == CursorShape::Hidden) {
    EXPECT_FALSE(vt.cursorVisible);
    return;
  }
  EXPECT_TRUE(vt.cursorVisible);
  EXPECT_EQ(vt.cursorStyle, screen.hardwareCursor == CursorShape::Overwrite ? 3 : 1);
  EXPECT_EQ(vt.cursorRow, screen.cursorRow - viewTop + 1);
  // A cursor in PendingWrap stands on the last column; one beyond a narrower terminal on its
  // last column.
  EXPECT_EQ(vt.cursorColumn, std::min({screen.cursorColumn, screen.geometry.columns, vt.columns}));
}

void TypeLine(TextScreen& screen, std::string_view text) {
  PutRun(screen, text);
  PutChar(screen, 0x0D);
}

struct Step {
  const char* name;
  std::function<void(TextScreen&)> change;
  CursorShape waiting;  // the cursor the line editor shows while it waits, or Hidden
};

constexpr CursorShape kOverwrite = CursorShape::Overwrite;
constexpr CursorShape kInsert = CursorShape::Insert;
constexpr CursorShape kHidden = CursorShape::Hidden;

// A typed line long enough to cross from row 7 into row 8, no two neighbours alike.
std::string LongLine() {
  std::string line;
  for (int i = 0; i < 100; ++i) {
    line.push_back(static_cast<char>('a' + i * 7 % 26));
  }
  return line;
}

// LongLine with an "I" put in at column 50.
std::string LongLineWithInsert() {
  std::string line = LongLine();
  line.insert(49, 1, 'I');
  return line;
}

// A drill session as the screen sees it: questions, typed answers, edits, reports.
const std::vector<Step>& Session() {
  static const std::vector<Step> steps = {
      {"a question",
       [](TextScreen& s) {
         ClearTextWindow(s);
         PutRun(s, "What is 'dog'? ");
       },
       kOverwrite},
      {"typing p", [](TextScreen& s) { PutChar(s, 'p'); }, kOverwrite},
      {"typing e", [](TextScreen& s) { PutChar(s, 'e'); }, kOverwrite},
      {"typing rro", [](TextScreen& s) { PutRun(s, "rro"); }, kOverwrite},
      {"inserting mid-line",
       [](TextScreen& s) {
         MoveCursorTo(s, 1, 18);
         PutRun(s, "Xrro");
         MoveCursorTo(s, 1, 19);
       },
       kInsert},
      {"deleting the last character",
       [](TextScreen& s) {
         MoveCursorTo(s, 1, 21);
         PutChar(s, ' ');
         MoveCursorTo(s, 1, 21);
       },
       kOverwrite},
      {"CursorBack across rows",
       [](TextScreen& s) {
         MoveCursorTo(s, 3, 1);
         CursorBack(s);
       },
       kOverwrite},
      {"a full row: PendingWrap at the last column",
       [](TextScreen& s) {
         MoveCursorTo(s, 5, 1);
         PutRun(s, std::string(80, 'w'));
       },
       kOverwrite},
      {"the glyph after PendingWrap", [](TextScreen& s) { PutChar(s, 'n'); }, kOverwrite},
      {"a line across a row end",
       [](TextScreen& s) {
         MoveCursorTo(s, 7, 1);
         PutRun(s, LongLine());
       },
       kOverwrite},
      // The line editor writes the rest of the line again and goes back to the edit position.
      {"inserting in the middle of a line across a row end",
       [](TextScreen& s) {
         MoveCursorTo(s, 7, 50);
         PutRun(s, LongLineWithInsert().substr(49));
         MoveCursorTo(s, 7, 51);
       },
       kInsert},
      {"deleting in the middle of a line across a row end",
       [](TextScreen& s) {
         MoveCursorTo(s, 7, 30);
         PutRun(s, LongLineWithInsert().substr(30) + " ");
         MoveCursorTo(s, 7, 30);
       },
       kOverwrite},
      {"key line on", [](TextScreen& s) { ToggleKeyLine(s); }, kOverwrite},
      {"printing until the window scrolls",
       [](TextScreen& s) {
         for (int i = 0; i < 30; ++i) {
           TypeLine(s, "line " + std::to_string(i) + " of the report");
         }
       },
       kHidden},
      {"one more row at the bottom", [](TextScreen& s) { TypeLine(s, "and one more"); }, kHidden},
      {"three rows in one frame",
       [](TextScreen& s) {
         for (int i = 0; i < 3; ++i) {
           TypeLine(s, std::string(10 + i, static_cast<char>('a' + i)));
         }
       },
       kOverwrite},
      {"key line off", [](TextScreen& s) { ToggleKeyLine(s); }, kOverwrite},
      {"a cleared window and the next question",
       [](TextScreen& s) {
         ClearTextWindow(s);
         PutRun(s, "Next question? ");
       },
       kOverwrite},
      {"every byte value",
       [](TextScreen& s) {
         for (int b = 0; b < 256; ++b) {
           CellAt(s, 2 + b / 64, 1 + b % 64).character = static_cast<std::uint8_t>(b);
         }
       },
       kOverwrite},
      {"the cursor low on the screen", [](TextScreen& s) { MoveCursorTo(s, 23, 40); }, kInsert},
      {"the cursor back at the top", [](TextScreen& s) { MoveCursorTo(s, 1, 16); }, kOverwrite},
  };
  return steps;
}

struct TerminalCase {
  const char* name;
  TerminalSize size;
  bool utf8;
  bool lineFeedReturns;  // the tty turns LF into CR LF
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenFrameSession : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ScreenFrameSession, TerminalShowsTheGridAfterEveryFrame) {
  Rig rig(GetParam().size, GetParam().utf8, GetParam().lineFeedReturns);
  for (const Step& step : Session()) {
    SCOPED_TRACE(step.name);
    step.change(rig.screen);
    ShowCursor(rig.screen, step.waiting);
    rig.Frame();
    ExpectShowsGrid(rig);
    EXPECT_EQ(rig.vt.scrollTop, 1);
    EXPECT_EQ(rig.vt.scrollBottom, rig.vt.rows);
    EXPECT_EQ(rig.Frame(), "") << "a frame with nothing changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenFrameSession,
    ::testing::Values(TerminalCase{"Exact80x25", {25, 80}, true, false},
                      TerminalCase{"Larger100x30", {30, 100}, true, false},
                      TerminalCase{"Smaller80x20", {20, 80}, true, false},
                      TerminalCase{"Narrower60x25", {25, 60}, true, false},
                      TerminalCase{"AsciiFallback", {25, 80}, false, false},
                      TerminalCase{"LineFeedAsCrLf", {25, 80}, true, true},
                      TerminalCase{"LargerLineFeedAsCrLf", {30, 100}, true, true}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

TEST(ScreenFrame, TakeOverBlanksTheTerminalOnceAndPaintsTheGridArea) {
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100}}) {
    SCOPED_TRACE(size.columns);
    TextScreen screen;
    ScreenSetup(screen, {80, 25}, 1, 1);
    ShownScreen shown;
    std::string out;
    TakeOverTerminal(screen, shown, size, true, out);
    const std::string start = TakeOverStart(size);
    EXPECT_EQ(out.substr(0, start.size()), start);
    EXPECT_EQ(Occurrences(out, kEraseScreen), 1u);
    EXPECT_NE(out.find(kGreyOnBlack), std::string::npos);
    VtModel vt = MakeVtModel(size.rows, size.columns);
    FillWithEarlierOutput(vt);
    Feed(vt, out);
    EXPECT_TRUE(vt.unknown.empty());
    const VtCell greyBlank{U' ', 7, 0, false, false};
    for (int row = 1; row <= size.rows; ++row) {
      for (int column = 1; column <= size.columns; ++column) {
        const bool inGrid = row <= 25 && column <= 80;
        ASSERT_EQ(VtCellAt(vt, row, column), inGrid ? greyBlank : VtCell{}) << row << "," << column;
      }
    }
  }
}

// A rig on an 80x25 terminal showing a question, with the cursor after it.
Rig AskedRig(std::string_view question) {
  Rig rig({25, 80});
  ClearTextWindow(rig.screen);
  PutRun(rig.screen, question);
  ShowCursor(rig.screen, CursorShape::Overwrite);
  rig.Frame();
  return rig;
}

TEST(ScreenFrame, TypedCharacterAtTheEndOfALineCostsItsGlyphAlone) {
  struct Case {
    std::uint8_t byte;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {'a', "a"}, {0xA4, "\u00F1"}, {0x01, "\u263A"}, {0x7F, "\u2302"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    Rig rig = AskedRig("Word? ");
    PutChar(rig.screen, c.byte);
    ShowCursor(rig.screen, CursorShape::Overwrite);
    EXPECT_EQ(rig.Frame(), c.bytes);
    ExpectShowsGrid(rig);
  }
}

TEST(ScreenFrame, EveryKeyTypedAtTheEndOfALineCostsOneByte) {
  Rig rig = AskedRig("Word? ");
  for (const char key : std::string_view("A B C D")) {
    SCOPED_TRACE(std::string(1, key));
    PutChar(rig.screen, static_cast<std::uint8_t>(key));
    ShowCursor(rig.screen, CursorShape::Overwrite);
    // A blank is already on the terminal; writing it again is the shortest way past it.
    EXPECT_EQ(rig.Frame(), std::string(1, key));
    ExpectShowsGrid(rig);
  }
}

TEST(ScreenFrame, FortyCharactersTypedOneFrameEachCostFortyBytes) {
  Rig rig = AskedRig("Word? ");
  std::size_t total = 0;
  for (int i = 0; i < 40; ++i) {
    PutChar(rig.screen, static_cast<std::uint8_t>('a' + i % 26));
    ShowCursor(rig.screen, CursorShape::Overwrite);
    total += rig.Frame().size();
  }
  EXPECT_EQ(total, 40u);
  ExpectShowsGrid(rig);
}

TEST(ScreenFrame, ClearAndAShortQuestionCostFewBytesBeyondTheText) {
  Rig rig = AskedRig("");
  for (int i = 0; i < 24; ++i) {
    MoveCursorTo(rig.screen, i + 1, 1);
    PutRun(rig.screen, std::string(79, static_cast<char>('a' + i % 26)));
  }
  rig.Frame();
  ClearTextWindow(rig.screen);
  PutRun(rig.screen, "How are you?  ");
  ShowCursor(rig.screen, CursorShape::Overwrite);
  EXPECT_LT(rig.Frame().size(), 40u);
  ExpectShowsGrid(rig);
}

TEST(ScreenFrame, ScrollIsReplayedInsteadOfRedrawn) {
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100}}) {
    SCOPED_TRACE(size.columns);
    Rig rig(size);
    ClearTextWindow(rig.screen);
    for (int i = 0; i < 23; ++i) {
      TypeLine(rig.screen, std::string(70, static_cast<char>('a' + i)));
    }
    PutRun(rig.screen, std::string(70, 'z'));
    const std::size_t fullWindow = rig.Frame().size();
    TypeLine(rig.screen, "");
    PutRun(rig.screen, "next line");
    const std::string frame = rig.Frame();
    EXPECT_NE(frame.find("\x1b[1;24r"), std::string::npos);
    EXPECT_LT(frame.size(), 60u);
    EXPECT_LT(frame.size() * 20, fullWindow);
    ExpectShowsGrid(rig);
  }
}

// Small edits of the line being typed, with the cursor shown after "abcdef" on row 1.
TEST(ScreenFrame, SmallEditsCostFewBytes) {
  struct Case {
    const char* name;
    std::function<void(TextScreen&)> edit;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"the last character rubbed out",
       [](TextScreen& s) {
         MoveCursorTo(s, 1, 6);
         PutChar(s, ' ');
         MoveCursorTo(s, 1, 6);
       },
       "\b \b"},
      {"two characters with an unchanged one between",
       [](TextScreen& s) {
         MoveCursorTo(s, 1, 4);
         PutRun(s, "XeY");
       },
       "\b\b\bXeY"},
      {"blanks that become NULs", [](TextScreen& s) { CellAt(s, 1, 9).character = 0x00; }, ""},
      {"the cursor to the next row", [](TextScreen& s) { MoveCursorTo(s, 2, 1); }, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig = AskedRig("abcdef");
    c.edit(rig.screen);
    ShowCursor(rig.screen, CursorShape::Overwrite);
    EXPECT_EQ(rig.Frame(), c.bytes);
    ExpectShowsGrid(rig);
  }
}

// Edits in the middle of a 40-character line after "Word? ", with the cursor 20 characters back
// from its end, as the line editor makes them: the rest of the line written again, a blank over
// what the line lost, the cursor back at the edit position. Where the grid is the terminal's
// whole width, the terminal shifts the rest of the line itself; on a wider one it must not, or
// the cells beside the grid would move too.
TEST(ScreenFrame, EditsInTheMiddleOfALineShiftTheRestOfIt) {
  constexpr int kPrompt = 6;
  const std::string line = "THE QUICK BROWN FOX JUMPS OVER LAZY DOGS";
  constexpr int kEdit = 20;  // the edit position in the line, 0-based
  struct Case {
    const char* name;
    std::string after;  // the line after the edit
    int firstChange;    // 0-based in the line
    int cursor;         // 0-based in the line
    std::size_t maxBytes;
  };
  const std::string inserted = line.substr(0, kEdit) + "X" + line.substr(kEdit);
  const std::string deleted = line.substr(0, kEdit) + line.substr(kEdit + 1);
  const std::string rubbedOut = line.substr(0, kEdit - 1) + line.substr(kEdit);
  // Insert: ICH and the glyph (4 bytes). Del: DCH (3). Backspace: one step back and DCH (4).
  const std::vector<Case> cases = {
      {"a character inserted", inserted, kEdit, kEdit + 1, 6},
      {"the character under the cursor deleted", deleted, kEdit, kEdit, 8},
      {"the character before the cursor rubbed out", rubbedOut, kEdit - 1, kEdit - 1, 8},
      // The first change is one column on, but the shift still starts at the cursor.
      {"a character inserted beside an equal one", line.substr(0, kEdit) + "J" + line.substr(kEdit),
       kEdit + 1, kEdit + 1, 4},
  };
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(size.columns) + " columns, " + c.name);
      Rig rig(size);
      ClearTextWindow(rig.screen);
      PutRun(rig.screen, "Word? " + line);
      MoveCursorTo(rig.screen, 1, kPrompt + kEdit + 1);
      ShowCursor(rig.screen, CursorShape::Insert);
      rig.Frame();
      MoveCursorTo(rig.screen, 1, kPrompt + c.firstChange + 1);
      std::string rest = c.after.substr(static_cast<std::size_t>(c.firstChange));
      rest.resize(std::max(rest.size(), line.size() - static_cast<std::size_t>(c.firstChange)),
                  ' ');
      PutRun(rig.screen, rest);
      MoveCursorTo(rig.screen, 1, kPrompt + c.cursor + 1);
      ShowCursor(rig.screen, CursorShape::Insert);
      const std::string frame = rig.Frame();
      ExpectShowsGrid(rig);
      if (size.columns == 80) {
        EXPECT_LE(frame.size(), c.maxBytes) << frame;
      }
    }
  }
}

TEST(ScreenFrame, CursorStyleIsSentOnlyWhenItChanges) {
  Rig rig = AskedRig("Word? ");  // shown with the underline style
  struct Case {
    CursorShape shape;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {CursorShape::Hidden, "\x1b[?25l"}, {CursorShape::Overwrite, "\x1b[?25h"},
      {CursorShape::Insert, "\x1b[1 q"},  {CursorShape::Hidden, "\x1b[?25l"},
      {CursorShape::Insert, "\x1b[?25h"}, {CursorShape::Overwrite, "\x1b[3 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    ShowCursor(rig.screen, c.shape);
    EXPECT_EQ(rig.Frame(), c.bytes);
    ExpectShowsGrid(rig);
  }
}

TEST(ScreenFrame, TheLinuxConsoleGetsItsOwnCursorSizes) {
  EXPECT_EQ(vt::CursorDialectFor("linux"), vt::CursorDialect::LinuxConsole);
  EXPECT_EQ(vt::CursorDialectFor("linux-16color"), vt::CursorDialect::LinuxConsole);
  EXPECT_EQ(vt::CursorDialectFor("xterm-256color"), vt::CursorDialect::Decscusr);
  EXPECT_EQ(vt::CursorDialectFor("screen"), vt::CursorDialect::Decscusr);
  EXPECT_EQ(vt::CursorDialectFor(nullptr), vt::CursorDialect::Decscusr);

  Rig rig({25, 80}, true, false, vt::CursorDialect::LinuxConsole);
  PutRun(rig.screen, "Word? ");
  struct Case {
    CursorShape shape;
    std::string bytes;
    int size;  // the console's cursor size afterwards
  };
  const std::vector<Case> cases = {
      {CursorShape::Overwrite, "\x1b[?2c\x1b[?25h", 2},
      {CursorShape::Insert, "\x1b[?4c", 4},
      {CursorShape::Hidden, "\x1b[?25l", 4},
      {CursorShape::Overwrite, "\x1b[?2c\x1b[?25h", 2},
  };
  rig.Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    ShowCursor(rig.screen, c.shape);
    const std::string frame = rig.Frame();
    EXPECT_EQ(frame.substr(frame.find("\x1b[?")), c.bytes);
    EXPECT_TRUE(rig.vt.unknown.empty());
    EXPECT_EQ(rig.vt.consoleCursorSize, c.size);
    EXPECT_EQ(rig.vt.cursorStyle, 0) << "no DECSCUSR reaches the console";
  }
  std::string out;
  HandBackTerminal(rig.screen, rig.shown, out);
  Feed(rig.vt, out);
  EXPECT_EQ(rig.vt.consoleCursorSize, 0);
  EXPECT_TRUE(rig.vt.cursorVisible);
}

TEST(ScreenFrame, NoCellByteReachesTheTerminalAsAControlByte) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    Rig rig({25, 80}, utf8);
    ClearTextWindow(rig.screen);
    for (int b = 0; b < 256; ++b) {
      ScreenCell& cell = CellAt(rig.screen, 1 + b / 64, 1 + b % 64);
      cell.character = static_cast<std::uint8_t>(b);
      cell.attribute = kPrintAttribute;
    }
    MoveCursorTo(rig.screen, 5, 1);
    rig.Frame();
    // A copy of them on rows 6 to 9, one column further right, drawn over blanks.
    for (int b = 255; b >= 0; --b) {
      CellAt(rig.screen, 6 + b / 64, 2 + b % 64) = CellAt(rig.screen, 1 + b / 64, 1 + b % 64);
    }
    rig.Frame();
    InvalidateShown(rig.shown, {25, 80});
    rig.Frame();
    for (const std::string& frame : rig.frames) {
      for (const char c : frame) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          EXPECT_TRUE(byte == 0x1B || byte == '\r' || byte == '\n' || byte == '\b')
              << static_cast<int>(byte);
        }
        EXPECT_NE(byte, 0x7F);
      }
    }
    ExpectShowsGrid(rig);
  }
}

TEST(ScreenFrame, InvalidatedShownRedrawsEverything) {
  struct Case {
    const char* name;
    TerminalSize after;
  };
  const std::vector<Case> cases = {
      {"continued", {25, 80}}, {"resized larger", {30, 100}}, {"resized smaller", {20, 80}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig = AskedRig("What is 'cat'? ");
    ToggleKeyLine(rig.screen);
    MoveCursorTo(rig.screen, 22, 1);
    PutRun(rig.screen, "low down");
    rig.Frame();
    InvalidateShown(rig.shown, c.after);
    rig.vt = MakeVtModel(c.after.rows, c.after.columns);
    FillWithEarlierOutput(rig.vt);
    const std::string frame = rig.Frame();
    const std::string start = TakeOverStart(c.after);
    EXPECT_EQ(frame.substr(0, start.size()), start);
    EXPECT_EQ(Occurrences(frame, kEraseScreen), 1u);
    ExpectShowsGrid(rig);
  }
}

TEST(ScreenFrame, SmallerTerminalKeepsTheCursorRowInView) {
  Rig rig({20, 80});
  struct Case {
    int row;
    int viewTop;
    std::size_t maxBytes;
  };
  // The view moves only as far as the cursor's row needs. Moving down, the terminal scrolls:
  // the frame carries the rows that come into view, not the whole view again.
  constexpr std::size_t kAny = 10000;
  const std::vector<Case> cases = {{20, 1, kAny}, {22, 3, 50},  {10, 3, kAny},
                                   {25, 6, 50},   {2, 2, kAny}, {1, 1, kAny}};
  ClearTextWindow(rig.screen);
  for (int row = 1; row <= 24; ++row) {
    MoveCursorTo(rig.screen, row, 1);
    PutRun(rig.screen, "row " + std::to_string(row));
  }
  ShowCursor(rig.screen, CursorShape::Overwrite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    MoveCursorTo(rig.screen, c.row, 5);
    EXPECT_LE(rig.Frame().size(), c.maxBytes);
    EXPECT_EQ(rig.shown.viewTop, c.viewTop);
    ExpectShowsGrid(rig);
  }
}

TEST(ScreenFrame, AttributesOtherThanGreyOnBlackShowInTheirColours) {
  Rig rig({25, 80});
  ClearTextWindow(rig.screen);
  PutRun(rig.screen, "abc");
  CellAt(rig.screen, 1, 2).attribute = 0x1E;  // yellow on blue
  CellAt(rig.screen, 1, 4) = {0x20, 0x70};    // a blank in reverse
  rig.Frame();
  EXPECT_EQ(VtCellAt(rig.vt, 1, 2), (VtCell{U'b', 3, 4, true, false}));
  EXPECT_EQ(VtCellAt(rig.vt, 1, 4), (VtCell{U' ', 0, 7, false, false}));
  ExpectShowsGrid(rig);
  // The cells on either side of the coloured one change; it keeps its colours.
  MoveCursorTo(rig.screen, 1, 1);
  PutChar(rig.screen, 'A');
  CellAt(rig.screen, 1, 3).character = 'C';
  rig.Frame();
  ExpectShowsGrid(rig);
  // Erasing afterwards is in light grey on black again.
  ClearTextWindow(rig.screen);
  rig.Frame();
  ExpectShowsGrid(rig);
}

TEST(ScreenFrame, HandBackLeavesTheCursorVisibleWhereOutputEnded) {
  struct Case {
    int row;
    int column;
    int terminalRow;
    int terminalColumn;
  };
  const std::vector<Case> cases = {
      {10, 5, 10, 5},   // where the output ended
      {10, 81, 11, 1},  // PendingWrap: the next row starts
      {25, 81, 25, 1},  // no row below the grid: stays on its last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 100 + c.column);
    Rig rig = AskedRig("Bye");
    HideCursor(rig.screen);
    MoveCursorTo(rig.screen, c.row, c.column);
    rig.Frame();
    std::string out;
    HandBackTerminal(rig.screen, rig.shown, out);
    Feed(rig.vt, out);
    EXPECT_EQ(out.substr(0, 4), "\x1b[0m");
    EXPECT_EQ(out.substr(out.size() - 11), "\x1b[0 q\x1b[?25h");
    EXPECT_TRUE(rig.vt.unknown.empty());
    EXPECT_TRUE(rig.vt.cursorVisible);
    EXPECT_EQ(rig.vt.cursorStyle, 0);
    EXPECT_EQ(rig.vt.pen, VtCell{});
    EXPECT_EQ(rig.vt.cursorRow, c.terminalRow);
    EXPECT_EQ(rig.vt.cursorColumn, c.terminalColumn);

    // The form kept ready for a signal handler gives the same terminal from anywhere: a frame
    // cut short inside a scroll region, with other colours and the cursor elsewhere.
    Rig cut = AskedRig("Bye");
    HideCursor(cut.screen);
    MoveCursorTo(cut.screen, c.row, c.column);
    cut.Frame();
    std::string fromSignal;
    AppendHandBack(cut.screen, cut.shown, HandBackForm::FromSignal, fromSignal);
    Feed(cut.vt, "\x1b[3;20r\x1b[1;33;44m\x1b[7;7H\x1b[1 q");
    Feed(cut.vt, fromSignal);
    EXPECT_TRUE(cut.vt.unknown.empty());
    EXPECT_TRUE(cut.vt.cursorVisible);
    EXPECT_EQ(cut.vt.cursorStyle, 0);
    EXPECT_EQ(cut.vt.pen, VtCell{});
    EXPECT_EQ(cut.vt.scrollTop, 1);
    EXPECT_EQ(cut.vt.scrollBottom, 25);
    EXPECT_EQ(cut.vt.cursorRow, c.terminalRow);
    EXPECT_EQ(cut.vt.cursorColumn, c.terminalColumn);
  }
}

}  // namespace
}  // namespace lexdrill
