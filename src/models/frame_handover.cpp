// The terminal taken over and handed back: the blank screen the first frame starts from (or
// the next one after the record was forgotten), the tab stops the key line counts on, and the
// bytes that give the terminal back in its own colours, with what it showed before the run and
// the last screen's words after it.
#include <algorithm>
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

void AppendTabStops(int terminalColumns, std::string& out) {
  out += vt::kClearTabStops;
  for (int column = 1 + kTabWidth; column <= terminalColumns; column += kTabWidth) {
    vt::AppendCursorForward(out, kTabWidth);
    out += vt::kSetTabStop;
  }
  out += '\r';
}

namespace {

// The user's tab stops again, where the run set its own and the terminal said what the user's
// were (and they were other than the run's): all cleared, then one set at each column that
// had one, from column 1 of the row the cursor is on.
void AppendUserTabStops(const ShownScreen& shown, std::string& out) {
  if (!shown.tabStopsSet || !shown.userTabStops) return;
  const int columns = std::min(shown.size.columns, vt::kMostTabStopColumn);
  vt::TabStops runs;
  for (int column = 1 + kTabWidth; column <= columns; column += kTabWidth)
    runs.set(static_cast<std::size_t>(column));
  vt::TabStops users = *shown.userTabStops;
  for (int column = columns + 1; column <= vt::kMostTabStopColumn; ++column)
    users.reset(static_cast<std::size_t>(column));
  if (users == runs) return;
  out += vt::kClearTabStops;
  out += '\r';
  int at = 1;
  for (int column = 1; column <= columns; ++column) {
    if (!users.test(static_cast<std::size_t>(column))) continue;
    if (column > at) vt::AppendCursorForward(out, column - at);
    out += vt::kSetTabStop;
    at = column;
  }
  out += '\r';
}

}  // namespace

void PaintTakeOver(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  const Extent extent = ExtentOf(screen, shown);
  const TerminalTraits& terminal = shown.terminal;
  if (!shown.ownScreen) {
    out += terminal.enterAlternateScreen;
    shown.ownScreen = true;
  }
  if (extent.CoversTerminal()) {
    // All of the terminal is the grid's: one erase, in its colours.
    vt::AppendAttribute(out, kClearAttribute, terminal.colours);
    out += vt::kHome;
    out += vt::kEraseScreen;
    out += vt::kAutowrapOn;
    if (shown.tabStopsSet) AppendTabStops(extent.terminalColumns, out);
    shown.cursorRow = 1;
  } else {
    out += vt::kResetAttributes;
    out += vt::kHome;
    out += vt::kEraseScreen;
    out += vt::kAutowrapOn;
    if (shown.tabStopsSet) AppendTabStops(extent.terminalColumns, out);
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
  frame::PaintTakeOver(screen, shown, out);
}

void AppendHandBack(const TextScreen& screen, const ShownScreen& shown, HandBackForm form,
                    std::string& out) {
  const TerminalTraits& terminal = shown.terminal;
  out += vt::kResetAttributes;
  // A frame may have been cut short anywhere, inside a scroll region too.
  if (form == HandBackForm::FromSignal) out += vt::kResetScrollRegion;
  frame::AppendUserTabStops(shown, out);
  out += vt::kHome;
  out += vt::kEraseScreen;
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
  const int columns = GridColumns(screen);
  const int rows = screen.keyLineOn ? GridRows(screen) - 1 : GridRows(screen);
  const auto rowCells = [&](int row) {
    return &screen.cells[static_cast<std::size_t>((row - 1) * screen.geometry.columns)];
  };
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
