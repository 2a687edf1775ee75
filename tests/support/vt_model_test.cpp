// The terminal model the frame tests check their bytes against.
#include "support/vt_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lexdrill::testing {
namespace {

// The terminal model's ICH and DCH, which the frames above rely on, as xterm has them.
TEST(VtModelTest, InsertAndDeleteCharactersShiftTheRestOfTheLine) {
  struct Case {
    const char* name;
    std::string bytes;  // after "abcdefgh" and "ijklmnop" on the two rows
    std::string row1;
    int cursorColumn;
  };
  const std::string atThree = "\x1b[1;3H\x1b[1;33;44m";  // column 3, bold yellow on blue
  const std::vector<Case> cases = {
      {"two inserted", atThree + "\x1b[2@", "ab  cdef", 3},
      {"one inserted by default", atThree + "\x1b[@", "ab cdefg", 3},
      {"a count of 0 is 1", atThree + "\x1b[0@", "ab cdefg", 3},
      {"more inserted than fit", atThree + "\x1b[20@", "ab      ", 3},
      {"two deleted", atThree + "\x1b[2P", "abefgh  ", 3},
      {"one deleted by default", atThree + "\x1b[P", "abdefgh ", 3},
      {"more deleted than there are", atThree + "\x1b[20P", "ab      ", 3},
      {"inserting at the last column", "\x1b[1;8H\x1b[1;33;44m\x1b[@", "abcdefg ", 8},
      // After a glyph in the last column the cursor waits to wrap; ICH ends the wait.
      {"PendingWrap ends", "\x1b[1;1Habcdefgh\x1b[1;33;44m\x1b[@Z", "abcdefgZ", 8},
      {"DCH ends PendingWrap too", "\x1b[1;1Habcdefgh\x1b[1;33;44m\x1b[PZ", "abcdefgZ", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(2, 8);
    Feed(vt, "abcdefghijklmnop");
    Feed(vt, c.bytes);
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_EQ(VtRowText(vt, 1), c.row1);
    EXPECT_EQ(VtRowText(vt, 2), "ijklmnop") << "nothing wraps to the next line";
    EXPECT_EQ(vt.cursorRow, 1);
    EXPECT_EQ(vt.cursorColumn, c.cursorColumn);
    for (int column = 1; column <= 8; ++column) {
      // The blanks come in the pen's colours, without its boldness.
      if (c.row1[static_cast<std::size_t>(column - 1)] == ' ') {
        EXPECT_EQ(VtCellAt(vt, 1, column), (VtCell{U' ', 3, 4, false, false})) << column;
      }
    }
  }
}

// After a glyph in the last column the cursor waits to wrap, as in xterm: the next glyph goes
// to the start of the next row (scrolling at the region's bottom), or, without autowrap,
// overwrites the last column; CR, BS, moves and erasing end the wait; HT, SGR and DECSC do
// not. The frames move the cursor on from there, and never write the next glyph right away.
TEST(VtModelTest, PendingWrapEndsAsInXterm) {
  struct Case {
    const char* name;
    std::string bytes;  // after "abcdefgh" at the start of row 2 of three
    std::vector<std::string> rows;
    int cursorRow;
    int cursorColumn;
  };
  const std::vector<Case> cases = {
      {"a glyph wraps", "Z", {"........", "abcdefgh", "Z......."}, 3, 2},
      {"at the region's bottom it scrolls",
       "\x1b[1;2r\x1b[2;8HhZ",
       {"abcdefgh", "Z       ", "........"},
       2,
       2},
      {"CR ends the wait", "\rZ", {"........", "Zbcdefgh", "........"}, 2, 2},
      {"BS goes back from the last column", "\bZ", {"........", "abcdefZh", "........"}, 2, 8},
      {"erasing ends it", "\x1b[JZ", {"........", "abcdefgZ", "        "}, 2, 8},
      {"HT does not", "\tZ", {"........", "abcdefgh", "Z......."}, 3, 2},
      {"SGR does not", "\x1b[0;37;40mZ", {"........", "abcdefgh", "Z......."}, 3, 2},
      {"DECRC brings the wait back",
       "\0337\x1b[1;1H\0338Z",
       {"........", "abcdefgh", "Z......."},
       3,
       2},
      {"without autowrap the glyph overwrites",
       "\x1b[?7lZ",
       {"........", "abcdefgZ", "........"},
       2,
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(3, 8);
    Feed(vt, std::string(24, '.') + "\x1b[2;1Habcdefgh");
    EXPECT_TRUE(vt.pendingWrap);
    Feed(vt, c.bytes);
    EXPECT_TRUE(vt.unknown.empty());
    for (int row = 1; row <= 3; ++row) {
      std::string expected = c.rows[static_cast<std::size_t>(row - 1)];
      EXPECT_EQ(VtRowText(vt, row), expected) << "row " << row;
    }
    EXPECT_EQ(vt.cursorRow, c.cursorRow);
    EXPECT_EQ(vt.cursorColumn, c.cursorColumn);
  }
}

TEST(VtModelTest, TabStopsAndSavedCursor) {
  struct Case {
    const char* name;
    std::string bytes;
    int cursorColumn;
  };
  const std::vector<Case> cases = {
      {"every eighth column at first", "\t\t", 17},
      {"the last column when no stop is left", "\t\t\t\t\t", 40},
      {"all cleared, one set", "\x1b[3g\x1b[5G\x1bH\r\t\t", 40},
      {"one cleared", "\x1b[9G\x1b[g\r\t", 17},
      {"one cleared by its default mode", "\x1b[9G\x1b[0g\r\t", 17},
      {"DECRC goes back where DECSC was", "\x1b[7G\0337\x1b[3;30H\0338", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(3, 40);
    Feed(vt, c.bytes);
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_EQ(vt.cursorRow, 1);
    EXPECT_EQ(vt.cursorColumn, c.cursorColumn);
  }
  VtModel vt = MakeVtModel(3, 40);
  Feed(vt, "\x1b[1;33;44m\0337\x1b[0m\0338");
  EXPECT_EQ(vt.pen, (VtCell{U' ', 3, 4, true, false})) << "the colours come back with DECRC";
  VtModel fresh = MakeVtModel(3, 40);
  Feed(fresh, "\x1b[2;2H\x1b[1m\0338");
  EXPECT_EQ(fresh.cursorRow, 1) << "DECRC with nothing saved goes home";
  EXPECT_EQ(fresh.pen, VtCell{});
}

// A tty that expands tabs counts the column by every printable byte it passes, escape
// sequences' bytes too: after a CR the count agrees with the terminal, after a cursor move it
// does not.
TEST(VtModelTest, ATtyThatExpandsTabsCountsColumnsItself) {
  struct Case {
    const char* name;
    std::string bytes;
    bool expanded;
    int cursorColumn;
  };
  const std::vector<Case> cases = {
      {"a tab", "ab\t", false, 9},
      {"an expanded tab after CR", "\rab\t", true, 9},
      {"a tab after a move", "\x1b[5Ga\t", false, 9},
      {"an expanded tab after a move", "\x1b[5Ga\t", true, 10},
      {"a move then CR", "\x1b[5G\ra\t", true, 9},
      {"BS takes one off", "\rabc\b\t", true, 9},
      {"UTF-8 counts once", "\r\xc3\xb1\t", true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(2, 40);
    vt.tabsExpanded = c.expanded;
    Feed(vt, c.bytes);
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_EQ(vt.cursorColumn, c.cursorColumn);
    const char32_t beforeTab = VtCellAt(vt, 1, c.cursorColumn - 1).glyph;
    if (c.expanded) {
      EXPECT_EQ(beforeTab, U' ');
    }
  }
}

// Every erase with and without back-colour erase: the blanks take the pen's colours, or the
// terminal's own.
TEST(VtModelTest, EraseFillsWithThePensColoursOnlyWithBackColourErase) {
  // Each erase at row 3, column 1, and a cell it blanks.
  const std::vector<std::pair<std::string, int>> erases = {{"\x1b[2J", 1},
                                                           {"\x1b[K", 1},
                                                           {"\x1b[3X", 3},
                                                           {"\x1b[J", 1},
                                                           {"\x1b[@", 1},
                                                           {"\x1b[P", 8},
                                                           {"\x1b[3;3r\x1b[3H\n\x1b[r", 5}};
  for (const bool bce : {true, false}) {
    for (const auto& [erase, column] : erases) {
      SCOPED_TRACE(::testing::PrintToString(erase) + (bce ? " with bce" : " without bce"));
      VtModel vt = MakeVtModel(3, 8);
      vt.backColourErase = bce;
      Feed(vt, "\x1b[3;1Habcdefgh\x1b[0;37;40m\x1b[3;1H" + erase);
      EXPECT_TRUE(vt.unknown.empty());
      const VtCell blank = VtCellAt(vt, 3, column);
      EXPECT_EQ(blank.glyph, U' ');
      EXPECT_EQ(blank.background, bce ? 0 : kVtDefaultColour);
      EXPECT_EQ(blank.foreground, bce ? 7 : kVtDefaultColour);
    }
  }
}

// DECSET 1049 as each kind of terminal takes it, with xterm's smcup and rmcup around it.
TEST(VtModelTest, TheAlternateScreenKeptIgnoredOrAbsent) {
  const std::string enter = "\x1b[?1049h\x1b[22;0;0t";
  const std::string leave = "\x1b[?1049l\x1b[23;0;0t";
  struct Case {
    const char* name;
    VtAlternateScreen kind;
    std::string row1After;  // the first row once the alternate screen is left
    int cursorColumnAfter;
    std::size_t unknown;
  };
  const std::vector<Case> cases = {
      {"kept", VtAlternateScreen::Kept, "$ ls", 5, 0},
      {"ignored", VtAlternateScreen::Ignored, "drill", 6, 0},
      {"absent", VtAlternateScreen::Absent, "drill", 6, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(2, 8);
    vt.alternateScreen = c.kind;
    Feed(vt, "$ ls");
    Feed(vt, enter);
    if (c.kind == VtAlternateScreen::Kept) {
      EXPECT_TRUE(vt.onAlternateScreen);
      EXPECT_EQ(VtRowText(vt, 1), "        ") << "a fresh screen";
    }
    Feed(vt, "\x1b[Hdrill");
    Feed(vt, leave);
    EXPECT_FALSE(vt.onAlternateScreen);
    EXPECT_EQ(VtRowText(vt, 1), c.row1After + std::string(8 - c.row1After.size(), ' '));
    EXPECT_EQ(vt.cursorColumn, c.cursorColumnAfter);
    EXPECT_EQ(vt.titlesSaved, 0);
    EXPECT_EQ(vt.unknown.size(), c.unknown);
  }
}

// The main screen's scroll-back: the rows a scroll of the whole screen moves off its top, and,
// where erasing the whole screen keeps it (tmux, GNU screen), the rows ED 2 or ED 0 from the
// first cell erase, down to the last that is not blank; nothing of the alternate screen.
TEST(VtModelTest, TheScrollBackKeepsWhatScrollsOffAndWhatAClearErases) {
  struct Case {
    const char* name;
    bool clearsIntoHistory;
    std::string bytes;  // after "one", "two" on the first two of three rows, the cursor below
    std::vector<std::string> history;
  };
  const std::vector<Case> cases = {
      {"a scroll of the whole screen", false, "\nx", {"one "}},
      {"a scroll inside a region", false, "\x1b[1;2r\x1b[2H\nx", {}},
      {"ED 2, kept", true, "\x1b[2J", {"one ", "two "}},
      {"ED 2, not kept", false, "\x1b[2J", {}},
      {"ED 0 from the first cell", true, "\x1b[H\x1b[J", {"one ", "two "}},
      {"ED 0 from the second row, then EL on the first", true, "\x1b[2H\x1b[J\x1b[H\x1b[K", {}},
      {"ED 2 on the alternate screen", true, "\x1b[?1049hpainted\x1b[2J\x1b[?1049l", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(3, 4);
    vt.lineFeedReturns = true;
    vt.clearsIntoHistory = c.clearsIntoHistory;
    Feed(vt, "one\ntwo\n");
    Feed(vt, c.bytes);
    EXPECT_TRUE(vt.unknown.empty());
    std::vector<std::string> history;
    for (const std::vector<VtCell>& row : vt.history)
      history.push_back(VtCellsText(row));
    EXPECT_EQ(history, c.history);
  }
}

// DECSC on the alternate screen, then the alternate screen left: with a slot per screen the
// main screen's cursor comes back; with one slot for both, the DECSC's.
TEST(VtModelTest, DecscOnTheAlternateScreenWithOneSaveSlot) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "one slot" : "a slot per screen");
    VtModel vt = MakeVtModel(3, 8);
    vt.sharedSaveSlot = shared;
    Feed(vt, "$ ls\x1b[?1049h\x1b[3;6H\0337\x1b[H\x1b[?1049l");
    EXPECT_EQ(vt.cursorRow, shared ? 3 : 1);
    EXPECT_EQ(vt.cursorColumn, shared ? 6 : 5);
    EXPECT_TRUE(vt.unknown.empty());
  }
}

// A resize keeps what still fits, on both screens; what comes in is blank, new columns have
// their tab stops, and the scroll region and the cursor are within the new size.
TEST(VtModelTest, AResizeKeepsWhatFits) {
  VtModel vt = MakeVtModel(3, 8);
  Feed(vt, "$ ls\x1b[?1049h\x1b[Habcdefghijklmnop\x1b[1;2r\x1b[3;8H");
  Resize(vt, 2, 12);
  EXPECT_EQ(VtRowText(vt, 1), "abcdefgh    ");
  EXPECT_EQ(VtRowText(vt, 2), "ijklmnop    ");
  EXPECT_EQ(vt.scrollBottom, 2);
  EXPECT_EQ(vt.cursorRow, 2);
  Feed(vt, "\r\t\t\x1b[?1049l");
  EXPECT_EQ(VtRowText(vt, 1), "$ ls        ");
  Resize(vt, 2, 5);
  Feed(vt, "\r\t");
  EXPECT_EQ(VtRowText(vt, 1), "$ ls ");
  EXPECT_EQ(vt.cursorColumn, 5);
  Resize(vt, 2, 20);
  Feed(vt, "\r\t\t");
  EXPECT_EQ(vt.cursorColumn, 17);
  EXPECT_TRUE(vt.unknown.empty());
}

TEST(VtModelTest, RequestsAnsweredAsTheTerminalWould) {
  struct Case {
    const char* name;
    bool attributes;
    bool cursorStyle;
    std::string answers;
  };
  const std::vector<Case> cases = {
      {"both", true, true, "\x1bP1$r2 q\x1b\\\x1b[?62;22c"},
      {"only the attributes", true, false, "\x1b[?62;22c"},
      {"neither", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VtModel vt = MakeVtModel(2, 8);
    vt.answersAttributes = c.attributes;
    vt.answersCursorStyle = c.cursorStyle;
    vt.cursorStyle = 2;
    Feed(vt, "\x1bP$q q\x1b\\\x1b[c");
    EXPECT_TRUE(vt.unknown.empty());
    EXPECT_EQ(vt.answers, c.answers);
    EXPECT_EQ(VtRowText(vt, 1), "        ");
  }
  // Any other control string is not understood.
  VtModel vt = MakeVtModel(2, 8);
  Feed(vt, "\x1bP+q544e\x1b\\");
  EXPECT_EQ(vt.unknown, std::vector<std::string>{"\x1bP+q544e\x1b\\"});
}

}  // namespace
}  // namespace lexdrill::testing
