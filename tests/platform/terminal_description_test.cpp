#include "platform/terminal_description.h"

#include <gtest/gtest.h>

#include <optional>

namespace lexdrill::platform {
namespace {

TEST(TerminalDescriptionTest, PaddingIsTakenOut) {
  EXPECT_EQ(WithoutPadding("\x1b[?1049h"), "\x1b[?1049h");
  EXPECT_EQ(WithoutPadding("\x1b[H\x1b[2J$<50>"), "\x1b[H\x1b[2J");
  EXPECT_EQ(WithoutPadding("$<2*/>\x1b"
                           "7\x1b[?47h"),
            "\x1b"
            "7\x1b[?47h");
  EXPECT_EQ(WithoutPadding("5$ and $<"), "5$ and $<");  // no padding without its '>'
}

// These read the system's terminal database, which every Debian system has the few entries
// of (ncurses-base).
#if LEXDRILL_TERMINFO
TEST(TerminalDescriptionTest, TheDatabaseIsRead) {
  const std::optional<TerminalDescription> xterm = DescribeTerminal("xterm");
  ASSERT_TRUE(xterm);
  EXPECT_TRUE(xterm->backColourErase);
  EXPECT_TRUE(xterm->placesCursor);
  EXPECT_EQ(xterm->enterAlternateScreen.rfind("\x1b[?1049h", 0), 0u);
  EXPECT_EQ(xterm->leaveAlternateScreen.rfind("\x1b[?1049l", 0), 0u);
  EXPECT_EQ(xterm->colours, 8);

  const std::optional<TerminalDescription> screen = DescribeTerminal("screen");
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->backColourErase);
  EXPECT_EQ(screen->enterAlternateScreen, "\x1b[?1049h");

  const std::optional<TerminalDescription> console = DescribeTerminal("linux");
  ASSERT_TRUE(console);
  EXPECT_EQ(console->enterAlternateScreen, "");
  EXPECT_EQ(console->leaveAlternateScreen, "");

  const std::optional<TerminalDescription> dumb = DescribeTerminal("dumb");
  ASSERT_TRUE(dumb);
  EXPECT_FALSE(dumb->placesCursor);
  EXPECT_EQ(dumb->colours, -1);
}
#endif

TEST(TerminalDescriptionTest, ATypeTheDatabaseDoesNotKnowHasNone) {
  // Also without the database: then no type has one.
  EXPECT_FALSE(DescribeTerminal("no-such-terminal-type"));
  EXPECT_FALSE(DescribeTerminal(""));
  EXPECT_FALSE(DescribeTerminal(nullptr));
#if !LEXDRILL_TERMINFO
  EXPECT_FALSE(DescribeTerminal("xterm"));
#endif
}

}  // namespace
}  // namespace lexdrill::platform
