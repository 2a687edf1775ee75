// The row plans, through whole frames: changed cells written in their colours and as glyphs
// only, a blank tail erased, ICH and DCH where the line editor shifted the rest of a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "models/edit_session.h"
#include "models/key_code.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"
#include "support/frame_rig.h"
#include "support/vt_model.h"

namespace lexdrill {
namespace {

using namespace testing;

TEST(FrameRows, TypedCharacterAtTheEndOfALineCostsItsGlyphAlone) {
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

// Small edits of the line being typed, with the cursor shown after "abcdef" on row 1.
TEST(FrameRows, SmallEditsCostFewBytes) {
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
      // From a row's end to the next row's start is a move (CR LF), not a glyph that goes there
      // by itself, so that autowrap may be off; DECRC brings the cursor back to where it stood
      // at the start.
      {"a glyph at a row's end and one at the next row's start",
       [](TextScreen& s) {
         CellAt(s, 1, 79).character = 'x';
         CellAt(s, 2, 1).character = 'y';
       },
       std::string(vt::kSaveCursor) + "\x1b[72Cx\r\ny" + std::string(vt::kRestoreCursor)},
      // The cursor's place is where the move to the next row's start went: DECSC there.
      {"the cursor at the next row's start, after a glyph at a row's end",
       [](TextScreen& s) {
         CellAt(s, 11, 79).character = 'x';
         CellAt(s, 12, 1).character = 'y';
         CellAt(s, 20, 50).character = 'z';
         MoveCursorTo(s, 12, 1);
       },
       "\x1b[11;79Hx\r\n" + std::string(vt::kSaveCursor) + "y\x1b[20;50Hz" +
           std::string(vt::kRestoreCursor)},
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
TEST(FrameRows, EditsInTheMiddleOfALineShiftTheRestOfIt) {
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
  for (const platform::ScreenSize size : {kStandardScreen, kLargerTerminal}) {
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
      if (size.columns == kWideColumns) {
        EXPECT_LE(frame.size(), c.maxBytes) << frame;
      }
    }
  }
}

// What single keys cost on the terminal, with the line editor's own redraws, on a tty that
// passes LF as it is, on one that returns (told and not told) and on one that expands tabs.
// After every frame the terminal shows the grid. Beside each bound, what the shortest bytes
// would be: Esc on a 255-byte line is one move and ESC [ J; the key line on is DECSC, one move,
// the numbers with CUF between and DECRC; a shift across rows is each row's ICH or DCH and the
// cell carried over, between DECSC and DECRC.
TEST(FrameRows, KeysCostFewBytesWithTheEditorsRedraws) {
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
      {"Ctrl+T: the key line on", {}, {Typed(0x14)}, 56, 56},
      {"Ctrl+T: the key line off", {Typed(0x14)}, {Typed(0x14)}, 12, 12},
      {"inserted at 100 of a 200-character line", at100Insert, {Typed('X')}, 15, 14},
      {"Backspace at 100 of a 200-character line", at100, {Typed(0x08)}, 20, 19},
      // Two row ends on the way: CR LF each, LF alone where the tty adds the CR.
      {"200 characters arriving together", {}, LineKeys(200), 204, 202},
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

TEST(FrameRows, NoCellByteReachesTheTerminalAsAControlByte) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8);
    Rig rig(kStandardScreen, utf8);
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
    InvalidateShown(rig.shown, kStandardScreen);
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

TEST(FrameRows, AttributesOtherThanGreyOnBlackShowInTheirColours) {
  Rig rig(kStandardScreen);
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

}  // namespace
}  // namespace lexdrill
