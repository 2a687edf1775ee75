// The frame plans: a drill session and random changes on terminals of every kind, each frame
// leaving the terminal showing the grid; scrolls replayed, erases first and below, the view of
// a smaller terminal, and the cursor placed with its shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/terminal_traits.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "support/frame_rig.h"
#include "support/vt_model.h"

namespace lexdrill {
namespace {

using namespace testing;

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
  platform::ScreenSize size;
  bool utf8;
  Tty tty;
  TerminalTraits terminal = {};
  std::optional<bool> backColourErase = {};  // the model's, where it differs from the traits'
};

// A terminal whose erase fills with its own colours, as GNU screen's does.
TerminalTraits OwnColourErase() {
  TerminalTraits terminal;
  terminal.eraseInPen = false;
  return terminal;
}

// NO_COLOR: the terminal's own colours; every erase gives them, with back-colour erase or not.
TerminalTraits NoColours() {
  TerminalTraits terminal;
  terminal.colours = false;
  return terminal;
}

// No alternate screen (or GNU screen's, ignored): the frames are drawn on the main screen,
// whose scroll-back, as tmux and GNU screen keep it, takes what a clear of the whole screen
// erases.
TerminalTraits MainScreen(bool colours = true) {
  TerminalTraits terminal;
  terminal.colours = colours;
  terminal.drawsOnMainScreen = true;
  return terminal;
}

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class FrameSession : public ::testing::TestWithParam<TerminalCase> {};

// On the main screen no frame gives the scroll-back anything of the run's: the window
// scrolls inside a region, and the screen is erased in place.
TEST_P(FrameSession, TerminalShowsTheGridAfterEveryFrame) {
  const Tty tty = GetParam().tty;
  Rig rig(GetParam().size, GetParam().utf8, tty, GetParam().terminal, GetParam().backColourErase);
  rig.vt.clearsIntoHistory = true;
  const std::size_t history = rig.vt.history.size();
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
    if (GetParam().terminal.drawsOnMainScreen) {
      EXPECT_EQ(rig.vt.history.size(), history) << "the scroll-back took the run's rows";
    }
  }
}

// Changes of every kind at random, a frame after each: whatever plans the frames take, the
// terminal shows the grid.
TEST_P(FrameSession, RandomChangesKeepTheTerminalShowingTheGrid) {
  Rig rig(GetParam().size, GetParam().utf8, GetParam().tty, GetParam().terminal,
          GetParam().backColourErase);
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
      MoveCursorTo(screen, pick(1, kWindowRows), pick(1, kWideColumns + 1));
      PutRun(screen, std::string(static_cast<std::size_t>(pick(1, 90)),
                                 letters[static_cast<std::size_t>(pick(0, 13))]));
    } else if (choice < 55) {
      PutRun(screen, "\r" + std::string(static_cast<std::size_t>(pick(0, 30)), 'r') + "\r");
    } else if (choice < 62) {
      CellAt(screen, pick(1, kStandardRows), pick(1, kWideColumns)) = {
          static_cast<std::uint8_t>(pick(0, 255)),
          static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 255) : kPrintAttribute)};
    } else if (choice < 66) {
      ClearTextWindow(screen);
    } else if (choice < 70) {
      ToggleKeyLine(screen);
    } else if (choice < 75) {
      BeginLine(session, screen, true, true);
    } else if (choice < 85) {
      MoveCursorTo(screen, pick(1, kStandardRows), pick(1, kWideColumns + 1));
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

INSTANTIATE_TEST_SUITE_P(
    Terminals, FrameSession,
    ::testing::Values(
        TerminalCase{"Exact80x25", kStandardScreen, true, {}},
        TerminalCase{"Larger100x30", kLargerTerminal, true, {}},
        TerminalCase{"Smaller80x20", kSmallerTerminal, true, {}},
        TerminalCase{"Narrower60x25", kNarrowerTerminal, true, {}},
        TerminalCase{"AsciiFallback", kStandardScreen, false, {}},
        TerminalCase{"LineFeedAsCrLf", kStandardScreen, true, kReturns},
        TerminalCase{"LineFeedAsCrLfKnown", kStandardScreen, true, kReturnsKnown},
        TerminalCase{"LargerLineFeedAsCrLf", kLargerTerminal, true, kReturns},
        TerminalCase{"LargerLineFeedAsCrLfKnown", kLargerTerminal, true, kReturnsKnown},
        TerminalCase{"TabsExpanded", kStandardScreen, true, {false, false, true}},
        TerminalCase{"TabsExpandedLineFeedKnown", kStandardScreen, true, {true, true, true}},
        TerminalCase{"OwnColourErase", kStandardScreen, true, {}, OwnColourErase()},
        TerminalCase{"LargerOwnColourErase", kLargerTerminal, true, {}, OwnColourErase()},
        TerminalCase{"SmallerOwnColourErase", kSmallerTerminal, true, {}, OwnColourErase()},
        TerminalCase{"OwnColourEraseTabsExpanded",
                     kStandardScreen,
                     true,
                     {true, true, true},
                     OwnColourErase()},
        TerminalCase{"NoColours", kStandardScreen, true, {}, NoColours()},
        TerminalCase{"NoColoursOwnColourErase", kStandardScreen, true, {}, NoColours(), false},
        TerminalCase{"MainScreen", kStandardScreen, true, {}, MainScreen()},
        TerminalCase{"MainScreenNoColours", kStandardScreen, true, {}, MainScreen(false)}),
    [](const ::testing::TestParamInfo<TerminalCase>& test) { return test.param.name; });

TEST(FramePlans, ClearAndAShortQuestionCostFewBytesBeyondTheText) {
  Rig rig = AskedRig("");
  for (int i = 0; i < kWindowRows; ++i) {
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
TEST(FramePlans, RowsErasedBelowAFullRowKeepItsLastCell) {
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

// The key line hidden while the question waits with nothing typed: nothing but the key line
// follows the cursor, so one ESC[J where it stands erases it, with no move there and back.
TEST(FramePlans, OneRowErasedBelowTheCursorIsOneEraseWhereItStands) {
  Rig rig = AskedRig("DIEZ Y OCHO? ");
  ToggleKeyLine(rig.screen);
  rig.Frame();
  ToggleKeyLine(rig.screen);
  EXPECT_EQ(rig.Frame(), "\x1b[J");
  ExpectShowsGrid(rig);
}

// Terminals differ in whether ESC[2J ends a wait to wrap: after it the frame does not count on
// the next glyph wrapping, on a terminal narrower than the grid too.
TEST(FramePlans, AnEraseAfterTheLastColumnEndsTheWaitToWrap) {
  for (const platform::ScreenSize size : {kStandardScreen, kNarrowerTerminal}) {
    SCOPED_TRACE(size.columns);
    Rig rig(size);
    HideCursor(rig.screen);
    rig.Frame();
    MoveCursorTo(rig.screen, kWindowRows, 1);
    PutRun(rig.screen, std::string(static_cast<std::size_t>(size.columns), 'w'));
    rig.Frame();
    ClearTextWindow(rig.screen);
    ToggleKeyLine(rig.screen);
    rig.Frame();
    ExpectShowsGrid(rig);
  }
}

TEST(FramePlans, ScrollIsReplayedInsteadOfRedrawn) {
  for (const platform::ScreenSize size : {kStandardScreen, kLargerTerminal}) {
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

TEST(FramePlans, SmallerTerminalKeepsTheCursorRowInView) {
  Rig rig(kSmallerTerminal);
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
  for (int row = 1; row <= kWindowRows; ++row) {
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

TEST(FramePlans, CursorStyleIsSentOnlyWhenItChanges) {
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

TEST(FramePlans, TheLinuxConsoleGetsItsOwnCursorSizes) {
  EXPECT_EQ(vt::CursorDialectFor("linux"), vt::CursorDialect::LinuxConsole);
  EXPECT_EQ(vt::CursorDialectFor("linux-16color"), vt::CursorDialect::LinuxConsole);
  EXPECT_EQ(vt::CursorDialectFor("xterm-256color"), vt::CursorDialect::Decscusr);
  EXPECT_EQ(vt::CursorDialectFor("screen"), vt::CursorDialect::Decscusr);
  EXPECT_EQ(vt::CursorDialectFor(nullptr), vt::CursorDialect::Decscusr);

  TerminalTraits console;
  console.dialect = vt::CursorDialect::LinuxConsole;
  Rig rig(kStandardScreen, true, {}, console);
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

}  // namespace
}  // namespace lexdrill
