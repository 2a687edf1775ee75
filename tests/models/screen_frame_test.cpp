#include "models/screen_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "models/code_page.h"
#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/text_screen.h"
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

// What a terminal shows before the program starts: coloured text on every row, tab stops
// every fifth column and autowrap off, as a program before may have left them.
void FillWithEarlierOutput(VtModel& vt) {
  std::string line;
  while (static_cast<int>(line.size()) < vt.columns)
    line += "$ old output ";
  line.resize(static_cast<std::size_t>(vt.columns - 1));
  std::string junk = "\x1b[1;33;44m\x1b[3g";
  for (int column = 6; column <= vt.columns; column += 5)
    junk += "\x1b[1;" + std::to_string(column) + "H\x1bH";
  for (int row = 1; row <= vt.rows; ++row) {
    junk += "\x1b[" + std::to_string(row) + ";1H" + line;
  }
  Feed(vt, junk + "\x1b[?7l");
}

// The tty between the program and the terminal.
struct Tty {
  bool lineFeedReturns = false;  // OPOST and ONLCR: LF goes out as CR LF
  bool known = false;            // the renderer is told so (ShownScreen::lineFeedReturns)
  bool tabsExpanded = false;     // XTABS: HT goes out as blanks, by the tty's own count
};

// A text screen, the record of what the terminal shows, and a model of that terminal.
struct Rig {
  TextScreen screen;
  ShownScreen shown;
  VtModel vt;
  bool utf8;
  std::vector<std::string> frames;

  explicit Rig(TerminalSize size, bool glyphsAsUtf8 = true, Tty tty = {},
               vt::CursorDialect dialect = vt::CursorDialect::Decscusr)
      : vt(MakeVtModel(size.rows, size.columns)), utf8(glyphsAsUtf8) {
    vt.lineFeedReturns = tty.lineFeedReturns;
    vt.tabsExpanded = tty.tabsExpanded;
    vt.ttyColumn = 37;  // whatever the shell's prompt left
    shown.lineFeedReturns = tty.known && tty.lineFeedReturns;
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
      {"a long line lower down",
       [](TextScreen& s) {
         MoveCursorTo(s, 10, 5);
         PutRun(s, LongLine() + LongLine());
       },
       kOverwrite},
      // The line editor writes blanks over the line and goes back to its start.
      {"the long line erased above the key line",
       [](TextScreen& s) {
         MoveCursorTo(s, 10, 5);
         PutRun(s, std::string(200, ' '));
         MoveCursorTo(s, 10, 5);
       },
       kOverwrite},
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
  Tty tty;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenFrameSession : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ScreenFrameSession, TerminalShowsTheGridAfterEveryFrame) {
  const Tty tty = GetParam().tty;
  Rig rig(GetParam().size, GetParam().utf8, tty);
  for (const Step& step : Session()) {
    SCOPED_TRACE(step.name);
    step.change(rig.screen);
    ShowCursor(rig.screen, step.waiting);
    const std::string frame = rig.Frame();
    ExpectShowsGrid(rig);
    EXPECT_EQ(rig.vt.scrollTop, 1);
    EXPECT_EQ(rig.vt.scrollBottom, rig.vt.rows);
    if (tty.known) {
      EXPECT_EQ(frame.find("\r\n"), std::string::npos) << "the tty adds the CR itself";
    }
    EXPECT_EQ(rig.Frame(), "") << "a frame with nothing changed";
  }
}

// Changes of every kind at random, a frame after each: whatever plans the frames take, the
// terminal shows the grid.
TEST_P(ScreenFrameSession, RandomChangesKeepTheTerminalShowingTheGrid) {
  Rig rig(GetParam().size, GetParam().utf8, GetParam().tty);
  TextScreen& screen = rig.screen;
  EditSession session;
  BeginLine(session, screen, true, true);
  std::mt19937 random(1);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const std::string letters = "aaabbcdefg  \xb1\x01";
  for (int step = 0; step < 6000; ++step) {
    const int choice = pick(0, 99);
    if (choice < 30) {
      // Keys into the line: letters, editing keys, now and then a long run.
      static constexpr std::array<KeyCode, 9> kEditKeys = {
          KeyCode{0x08, 0},          KeyCode{0, scan::kLeft}, KeyCode{0, scan::kRight},
          KeyCode{0, scan::kHome},   KeyCode{0, scan::kEnd},  KeyCode{0, scan::kInsert},
          KeyCode{0, scan::kDelete}, KeyCode{0x1B, 0},        KeyCode{0x14, 0}};
      const int count = pick(0, 9) == 0 ? pick(20, 120) : 1;
      for (int i = 0; i < count; ++i) {
        const std::uint8_t letter =
            static_cast<std::uint8_t>(letters[static_cast<std::size_t>(pick(0, 13))]);
        HandleKey(session, pick(0, 2) == 0 ? kEditKeys[static_cast<std::size_t>(pick(0, 8))]
                                           : KeyCode{letter, 0});
      }
      PutTypeAhead(session);
    } else if (choice < 45) {
      MoveCursorTo(screen, pick(1, 24), pick(1, 81));
      PutRun(screen, std::string(static_cast<std::size_t>(pick(1, 90)),
                                 letters[static_cast<std::size_t>(pick(0, 13))]));
    } else if (choice < 55) {
      PutRun(screen, "\r" + std::string(static_cast<std::size_t>(pick(0, 30)), 'r') + "\r");
    } else if (choice < 62) {
      CellAt(screen, pick(1, 25), pick(1, 80)) = {
          static_cast<std::uint8_t>(pick(0, 255)),
          static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : kPrintAttribute)};
    } else if (choice < 66) {
      ClearTextWindow(screen);
    } else if (choice < 70) {
      ToggleKeyLine(screen);
    } else if (choice < 75) {
      BeginLine(session, screen, true, true);
    } else if (choice < 85) {
      MoveCursorTo(screen, pick(1, 25), pick(1, 81));
    }
    ShowCursor(screen, pick(0, 4) == 0 ? CursorShape::Hidden : WaitingCursor(session));
    rig.Frame();
    ExpectShowsGrid(rig);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "step " << step << ", frame " << ::testing::PrintToString(rig.frames.back());
      return;
    }
  }
}

constexpr Tty kReturns{true, false, false};  // LF as CR LF, not known to the renderer
constexpr Tty kReturnsKnown{true, true, false};

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenFrameSession,
    ::testing::Values(TerminalCase{"Exact80x25", {25, 80}, true, {}},
                      TerminalCase{"Larger100x30", {30, 100}, true, {}},
                      TerminalCase{"Smaller80x20", {20, 80}, true, {}},
                      TerminalCase{"Narrower60x25", {25, 60}, true, {}},
                      TerminalCase{"AsciiFallback", {25, 80}, false, {}},
                      TerminalCase{"LineFeedAsCrLf", {25, 80}, true, kReturns},
                      TerminalCase{"LineFeedAsCrLfKnown", {25, 80}, true, kReturnsKnown},
                      TerminalCase{"LargerLineFeedAsCrLf", {30, 100}, true, kReturns},
                      TerminalCase{"LargerLineFeedAsCrLfKnown", {30, 100}, true, kReturnsKnown},
                      TerminalCase{"TabsExpanded", {25, 80}, true, {false, false, true}},
                      TerminalCase{
                          "TabsExpandedLineFeedKnown", {25, 80}, true, {true, true, true}}),
    [](const ::testing::TestParamInfo<TerminalCase>& test) { return test.param.name; });

// A tty that expands tabs counts DECSC's "7" as a column: the cursor is not saved where a tab
// after it counts on a CR before it.
TEST(ScreenFrame, ATabAfterTheCursorsPlaceKeepsItsCountWhereTheTtyExpandsTabs) {
  Rig rig({25, 80}, true, {false, false, true});
  ToggleKeyLine(rig.screen);
  MoveCursorTo(rig.screen, 25, 10);  // after the "2"
  ShowCursor(rig.screen, CursorShape::Overwrite);
  const std::string frame = rig.Frame();
  EXPECT_NE(frame.find('\t'), std::string::npos);
  ExpectShowsGrid(rig);
}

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
    EXPECT_TRUE(vt.autowrap);
    // The terminal's own tab stops stay as the earlier output left them (every fifth column
    // from the sixth): the run sets its own only when it first shows the key line.
    for (int column = 1; column <= size.columns; ++column) {
      EXPECT_EQ(vt.tabStops[static_cast<std::size_t>(column)], column % 5 == 1 && column > 1)
          << "tab stop at column " << column;
    }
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

// Rows below a full row cleared, the cursor left on that row's last cell: ESC[J goes out from
// the next row's start, not from the cursor.
TEST(ScreenFrame, RowsErasedBelowAFullRowKeepItsLastCell) {
  Rig rig = AskedRig("");
  MoveCursorTo(rig.screen, 5, 1);
  PutRun(rig.screen, std::string(80, 'f') + "second row");
  MoveCursorTo(rig.screen, 7, 1);
  PutRun(rig.screen, "third row");
  rig.Frame();
  for (const int row : {6, 7}) {
    MoveCursorTo(rig.screen, row, 1);
    PutRun(rig.screen, std::string(10, ' '));
  }
  MoveCursorTo(rig.screen, 5, 80);
  ShowCursor(rig.screen, CursorShape::Overwrite);
  const std::string frame = rig.Frame();
  EXPECT_EQ(frame, "\x1b[6H\x1b[J\x1b[5;80H\x1b[?25h");
  ExpectShowsGrid(rig);
}

// Terminals differ in whether ESC[2J ends a wait to wrap: after it the frame does not count on
// the next glyph wrapping, on a terminal narrower than the grid too.
TEST(ScreenFrame, AnEraseAfterTheLastColumnEndsTheWaitToWrap) {
  for (const TerminalSize size : {TerminalSize{25, 80}, TerminalSize{25, 60}}) {
    SCOPED_TRACE(size.columns);
    Rig rig(size);
    HideCursor(rig.screen);
    rig.Frame();
    MoveCursorTo(rig.screen, 24, 1);
    PutRun(rig.screen, std::string(static_cast<std::size_t>(size.columns), 'w'));
    rig.Frame();
    ClearTextWindow(rig.screen);
    ToggleKeyLine(rig.screen);
    rig.Frame();
    ExpectShowsGrid(rig);
  }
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
      // From column 79 the blank in column 80 written again takes the next glyph to row 2 by
      // itself; DECRC brings the cursor back to where it stood at the start.
      {"a glyph at a row's end and one at the next row's start",
       [](TextScreen& s) {
         CellAt(s, 1, 79).character = 'x';
         CellAt(s, 2, 1).character = 'y';
       },
       std::string(vt::kSaveCursor) + "\x1b[72Cx y" + std::string(vt::kRestoreCursor)},
      // The cursor goes to where the wrapped glyph went: it never stood there before it.
      {"the cursor where a wrapped glyph went",
       [](TextScreen& s) {
         CellAt(s, 11, 79).character = 'x';
         CellAt(s, 12, 1).character = 'y';
         CellAt(s, 20, 50).character = 'z';
         MoveCursorTo(s, 12, 1);
       },
       "\x1b[11;79Hx y\x1b[20;50Hz\x1b[12H"},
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

constexpr KeyCode Typed(std::uint8_t character) {
  return {character, 0};
}
constexpr KeyCode Extended(std::uint8_t scanCode) {
  return {0, scanCode};
}

// The line editor on a rig: a question on row 1, the line typed after it, a frame whenever
// the editor would wait for a key.
struct EditRig {
  Rig rig;
  EditSession session;

  explicit EditRig(Tty tty, std::string_view question = "What is 'dog'? ")
      : rig({25, 80}, true, tty) {
    ClearTextWindow(rig.screen);
    PutRun(rig.screen, question);
    BeginLine(session, rig.screen, true, true);
    Wait();
  }
  // Keys that arrive together, then the wait for the next one.
  std::string Keys(const std::vector<KeyCode>& keys) {
    for (const KeyCode key : keys)
      HandleKey(session, key);
    return Wait();
  }
  std::string Wait() {
    PutTypeAhead(session);
    ShowCursor(rig.screen, WaitingCursor(session));
    return rig.Frame();
  }
};

// A line of `length` characters, no two neighbours alike, as keys.
std::vector<KeyCode> LineKeys(int length) {
  std::vector<KeyCode> keys;
  for (int i = 0; i < length; ++i)
    keys.push_back(Typed(static_cast<std::uint8_t>('a' + i * 7 % 26)));
  return keys;
}

// Home, then Right to position 100.
std::vector<KeyCode> ToPosition100() {
  std::vector<KeyCode> keys{Extended(scan::kHome)};
  keys.insert(keys.end(), 100, Extended(scan::kRight));
  return keys;
}

// What single keys cost on the terminal, with the line editor's own redraws, on a tty that
// passes LF as it is, on one that returns (told and not told) and on one that expands tabs.
// After every frame the terminal shows the grid. Beside each bound, what the shortest bytes
// would be: Esc on a 255-byte line is one move and ESC [ J; the key line on is DECSC, one move,
// CR, the numbers with HT between and DECRC; a shift across rows is each row's ICH or DCH and
// the cell carried over, between DECSC and DECRC.
TEST(ScreenFrame, KeysCostFewBytesWithTheEditorsRedraws) {
  struct Case {
    const char* name;
    std::vector<KeyCode> before;  // typed and drawn first
    std::vector<KeyCode> keys;    // the key (or keys arriving together) measured
    std::size_t maxBytes;
    std::size_t maxBytesWhenReturnsKnown;
  };
  std::vector<KeyCode> at100 = LineKeys(200);
  const std::vector<KeyCode> to100 = ToPosition100();
  at100.insert(at100.end(), to100.begin(), to100.end());
  std::vector<KeyCode> at100Insert = at100;
  at100Insert.push_back(Extended(scan::kInsert));
  const std::vector<Case> cases = {
      {"Esc on a 255-byte line over four rows", LineKeys(255), {Typed(0x1B)}, 12, 12},
      {"Ctrl+U on a 255-byte line over four rows", LineKeys(255), {Typed(0x15)}, 12, 12},
      // The first time, the tab stops go in first (KeyLineTabStops below).
      {"Ctrl+T: the key line on the first time", {}, {Typed(0x14)}, 93, 93},
      {"Ctrl+T: the key line off", {Typed(0x14)}, {Typed(0x14)}, 12, 12},
      {"inserted at 100 of a 200-character line", at100Insert, {Typed('X')}, 15, 14},
      {"Backspace at 100 of a 200-character line", at100, {Typed(0x08)}, 20, 19},
      {"200 characters arriving together", {}, LineKeys(200), 200, 200},
      {"typed at the end of the line", LineKeys(30), {Typed('q')}, 1, 1},
  };
  for (const Tty tty : {Tty{}, kReturns, kReturnsKnown, Tty{false, false, true}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (tty.lineFeedReturns ? ", LF returns" : "") +
                   (tty.known ? " (known)" : "") + (tty.tabsExpanded ? ", tabs expanded" : ""));
      EditRig edit(tty);
      edit.Keys(c.before);
      ExpectShowsGrid(edit.rig);
      const std::string frame = edit.Keys(c.keys);
      EXPECT_LE(frame.size(), tty.known ? c.maxBytesWhenReturnsKnown : c.maxBytes)
          << ::testing::PrintToString(frame);
      ExpectShowsGrid(edit.rig);
    }
  }
}

// The key line's numbers stand eight columns apart, crossed by tabs. The run sets the tab stops
// they count on (every eighth column, no other) the first time it shows the key line, and
// leaves the terminal's own alone until then; every later time costs the numbers, the tabs and
// the moves alone.
TEST(ScreenFrame, KeyLineTabStops) {
  for (const Tty tty : {Tty{}, kReturnsKnown, Tty{false, false, true}}) {
    SCOPED_TRACE(tty.tabsExpanded ? "tabs expanded" : tty.known ? "LF returns" : "plain");
    EditRig edit(tty);
    edit.Keys(LineKeys(5));
    EXPECT_EQ(edit.rig.vt.tabStops[9], false) << "the earlier output's stops are still there";
    EXPECT_EQ(edit.rig.vt.tabStops[11], true);
    edit.Keys({Typed(0x14)});
    ExpectShowsGrid(edit.rig);
    for (int column = 2; column <= 80; ++column) {
      EXPECT_EQ(edit.rig.vt.tabStops[static_cast<std::size_t>(column)], column % 8 == 1)
          << "tab stop at column " << column;
    }
    EXPECT_LE(edit.Keys({Typed(0x14)}).size(), 12u);  // off
    ExpectShowsGrid(edit.rig);
    const std::string on = edit.Keys({Typed(0x14)});
    EXPECT_LE(on.size(), 32u) << ::testing::PrintToString(on);
    EXPECT_NE(on.find('\t'), std::string::npos);
    ExpectShowsGrid(edit.rig);
  }
}

// A typed line ended and the next question on the next row: the new row costs CR LF, or LF
// alone where the tty is known to add the CR, which would otherwise go out twice.
TEST(ScreenFrame, ANewRowIsLineFeedAloneWhereTheTtyReturns) {
  for (const Tty tty : {Tty{}, kReturns, kReturnsKnown}) {
    SCOPED_TRACE(std::string(tty.lineFeedReturns ? "LF returns" : "LF as it is") +
                 (tty.known ? " (known)" : ""));
    EditRig edit(tty);
    edit.Keys(LineKeys(5));
    EXPECT_EQ(HandleKey(edit.session, Typed(0x0D)), KeyOutcome::Finished);
    PutChar(edit.rig.screen, 0x0D);
    PutRun(edit.rig.screen, "Next? ");
    ShowCursor(edit.rig.screen, CursorShape::Overwrite);
    EXPECT_EQ(edit.rig.Frame(), tty.known ? "\nNext? " : "\r\nNext? ");
    ExpectShowsGrid(edit.rig);
  }
}

// The last answer, the cleared screen with the score, and the end. The hand-back draws the
// last frame and gives the terminal back in one: the cursor, shown while the editor waited,
// is neither hidden nor shown again.
TEST(ScreenFrame, TheScoreAndTheEndShowTheCursorOnce) {
  const auto score = [](EditRig& edit) {
    EXPECT_EQ(HandleKey(edit.session, Typed(0x0D)), KeyOutcome::Finished);
    TextScreen& screen = edit.rig.screen;
    PutChar(screen, 0x0D);  // the answer's new row
    ClearTextWindow(screen);
    PutChar(screen, 0x0D);
    PutRun(screen, "YOUR SCORE IS ");
    PutRun(screen, " 100 ");
    PutRun(screen, "%");
    PutChar(screen, 0x0D);
  };
  const auto handBack = [](EditRig& edit) {
    ScreenRestore(edit.rig.screen);
    std::string bytes = edit.rig.Frame();
    HandBackTerminal(edit.rig.screen, edit.rig.shown, bytes);
    Feed(edit.rig.vt, bytes.substr(edit.rig.frames.back().size()));
    VtModel& vt = edit.rig.vt;
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_EQ(VtRowText(vt, 2).substr(0, 21), "YOUR SCORE IS  100 % ");
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.cursorStyle, 0);
    EXPECT_EQ(vt.pen, VtCell{});
    EXPECT_EQ(vt.cursorRow, 3);
    EXPECT_EQ(vt.cursorColumn, 1);
    return bytes;
  };
  for (const Tty tty : {Tty{}, kReturnsKnown}) {
    SCOPED_TRACE(tty.known ? "LF returns (known)" : "LF as it is");
    {
      EditRig edit(tty, "");
      PutChar(edit.rig.screen, 0x0D);
      PutRun(edit.rig.screen, "EL CORAZON? ");
      BeginLine(edit.session, edit.rig.screen, true, true);
      edit.Keys(LineKeys(5));
      score(edit);
      const std::string bytes = handBack(edit);
      EXPECT_LE(bytes.size(), tty.known ? 31u : 32u) << ::testing::PrintToString(bytes);
      EXPECT_EQ(Occurrences(bytes, "\x1b[?25"), 0u);
    }
    // A frame drawn first with the cursor hidden, as when the end draws what is owed before
    // the hand-back: the cursor is hidden once and shown once.
    EditRig edit(tty, "");
    PutChar(edit.rig.screen, 0x0D);
    PutRun(edit.rig.screen, "EL CORAZON? ");
    BeginLine(edit.session, edit.rig.screen, true, true);
    edit.Keys(LineKeys(5));
    score(edit);
    HideCursor(edit.rig.screen);
    const std::string owed = edit.rig.Frame();
    const std::string bytes = owed + handBack(edit);
    EXPECT_EQ(Occurrences(bytes, "\x1b[?25l"), 1u);
    EXPECT_EQ(Occurrences(bytes, "\x1b[?25h"), 1u);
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

  Rig rig({25, 80}, true, {}, vt::CursorDialect::LinuxConsole);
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
          EXPECT_TRUE(byte == 0x1B || byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t')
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
