// The terminal model the frame tests check their bytes against.
#include "support/vt_model.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace lexdrill::testing
