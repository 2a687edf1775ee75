// The terminal taken over and handed back: the blank screen the first frame starts from (or
// the next one after the record was forgotten), and the bytes that give the terminal back in
// its own colours, with what it showed before the run and the last screen's words after it.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "models/frame_internal.h"
#include "models/screen_frame.h"
#include "models/vt_sequences.h"

namespace lexdrill {
namespace frame {

void PaintTakeOver(const TextScreen& screen, ShownScreen& shown, std::string& out,
                   bool shellScreen) {
  const Extent extent = ExtentOf(screen, shown);
  const TerminalTraits& terminal = shown.terminal;
  if (!shown.ownScreen) {
    out += terminal.enterAlternateScreen;
    shown.ownScreen = true;
  }
  // What the shell showed may go into the scroll-back, as a clear puts it there; what the run
  // or its hand-back showed may not.
  const auto erase = [&] {
    if (shellScreen) {
      out += vt::kHome;
      out += vt::kEraseScreen;
    } else {
      out += vt::kEraseScreenInPlace;
    }
  };
  if (extent.CoversTerminal()) {
    // All of the terminal is the grid's: one erase, in its colours.
    vt::AppendAttribute(out, kClearAttribute, terminal.colours);
    erase();
    shown.cursorRow = 1;
  } else {
    out += vt::kResetAttributes;
    erase();
    vt::AppendAttribute(out, kClearAttribute, terminal.colours);
    for (int row = 1; row <= extent.rows; ++row) {
      if (row > 1) out += '\n';
      vt::AppendEraseCharacters(out, extent.columns);
    }
    shown.cursorRow = extent.rows;
  }
  shown.cursorColumn = 1;
  shown.cells.fill(ErasedCell(shown));
  shown.cursorKnown = false;
  shown.cursor = CursorShape::Hidden;
  shown.style = CursorShape::Hidden;
  shown.scrollCount = screen.scrollCount;
  shown.drawnStamp = 0;  // every row is to be drawn on the blank record
  shown.valid = true;
}

}  // namespace frame

void TakeOverTerminal(const TextScreen& screen, ShownScreen& shown, platform::ScreenSize size,
                      bool utf8, std::string& out) {
  shown.size = frame::Sanitized(size);
  shown.utf8 = utf8;
  shown.viewTop = 1;
  frame::PaintTakeOver(screen, shown, out, true);
}

void AppendHandBack(const TextScreen& screen, const ShownScreen& shown, HandBackForm form,
                    std::string& out) {
  const TerminalTraits& terminal = shown.terminal;
  // The terminal shows the user's screen again (a signal's hand-back gave it back): the run's
  // own is entered first, so that leaving it puts the user's back.
  if (!shown.ownScreen) out += terminal.enterAlternateScreen;
  out += vt::kResetAttributes;
  // A frame may have been cut short anywhere, inside a scroll region too.
  if (form == HandBackForm::FromSignal) out += vt::kResetScrollRegion;
  out += vt::kEraseScreenInPlace;
  if (!terminal.leaveAlternateScreen.empty()) {
    // Leaving it puts back the main screen's cursor and pen as they were when it was entered:
    // the words go out in the terminal's own colours whatever the pen was then.
    out += terminal.leaveAlternateScreen;
    out += vt::kResetAttributes;
  }
  AppendLastWords(screen, shown, out);
  if (shown.styleChanged) vt::AppendUserCursorStyle(out, terminal.dialect, shown.userCursorStyle);
  const bool shownAlready = form == HandBackForm::Normal && shown.valid && shown.cursorKnown &&
                            shown.cursor != CursorShape::Hidden;
  if (!shownAlready) out += vt::kShowCursor;
}

void AppendLastWords(const TextScreen& screen, const ShownScreen& shown, std::string& out) {
  using namespace frame;
  // Made ready with every frame for a signal handler: a blank row is told by one comparison.
  static_assert(sizeof(ScreenCell) == 2, "cells compare as bytes");
  const int columns = screen.geometry.columns;
  const int rows = screen.keyLineOn ? screen.geometry.rows - 1 : screen.geometry.rows;
  const auto rowCells = [&](int row) { return &CellAt(screen, row, 1); };
  // Each row's length without its trailing blanks.
  std::array<int, kMaxScreenRows + 1> length{};
  int first = 0;
  int last = 0;
  for (int row = 1; row <= rows; ++row) {
    const ScreenCell* cells = rowCells(row);
    if (std::memcmp(cells, kBlankRow.data(), static_cast<std::size_t>(columns) * 2) == 0) continue;
    int n = columns;
    while (n > 0 && kShowsBlank[cells[n - 1].character])
      --n;
    length[static_cast<std::size_t>(row)] = n;
    if (n == 0) continue;
    if (first == 0) first = row;
    last = row;
  }
  if (first == 0) return;
  const std::string_view lineEnd = shown.lineFeedReturns ? "\n" : "\r\n";
  for (int row = first; row <= last; ++row) {
    const ScreenCell* cells = rowCells(row);
    for (int c = 0; c < length[static_cast<std::size_t>(row)]; ++c) {
      const std::uint8_t byte = cells[c].character;
      if (shown.utf8 && byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        AppendGlyph(byte, shown.utf8, out);
      }
    }
    out += lineEnd;
  }
}

void HandBackTerminal(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  AppendHandBack(screen, shown, HandBackForm::Normal, out);
  // The terminal is the user's again: what it shows is no longer ours to know.
  shown.valid = false;
  shown.ownScreen = false;
  shown.cursorKnown = false;
  shown.cursorRow = 0;
  shown.cursorColumn = 0;
  shown.style = CursorShape::Hidden;
}

}  // namespace lexdrill
