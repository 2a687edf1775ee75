// The terminal taken over and handed back: the blank screen the first frame starts from (or
// the next one after the record was forgotten), the tab stops the key line counts on, and the
// bytes that give the terminal back with the cursor where the run's output ended.
#include <algorithm>
#include <string>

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

void PaintTakeOver(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  const Extent extent = ExtentOf(screen, shown);
  if (extent.CoversTerminal()) {
    // All of the terminal is the grid's: one erase, in its colours.
    vt::AppendAttribute(out, kClearAttribute);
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
    vt::AppendAttribute(out, kClearAttribute);
    for (int row = 1; row <= extent.rows; ++row) {
      if (row > 1) out += '\n';
      vt::AppendEraseCharacters(out, extent.columns);
    }
    shown.cursorRow = extent.rows;
  }
  shown.cursorColumn = 1;
  shown.cells.fill(kBlank);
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
  using namespace frame;
  const Extent extent = ExtentOf(screen, shown);
  int row = std::clamp(screen.cursorRow, 1, GridRows(screen));
  int column = std::clamp(screen.cursorColumn, 1, GridColumns(screen) + 1);
  if (column > GridColumns(screen)) {
    // PendingWrap: the next output, the shell's, starts a new row.
    row = std::min(row + 1, GridRows(screen));
    column = 1;
  }
  row = std::clamp(row - shown.viewTop + 1, 1, extent.terminalRows);
  column = std::min(column, extent.terminalColumns);
  out += vt::kResetAttributes;
  if (form == HandBackForm::FromSignal) {
    // A frame may have been cut short anywhere, inside a scroll region too, and where the
    // terminal's cursor stands is not known.
    out += vt::kResetScrollRegion;
    vt::AppendCursorPosition(out, row, column);
  } else if (shown.valid) {
    TerminalState state;
    state.row = shown.cursorRow;
    state.column = shown.cursorColumn;
    state.attribute = kDefaultColours;
    out += MoveBytes({screen, shown, extent, shown.viewTop}, state, row, column);
  } else {
    vt::AppendCursorPosition(out, row, column);
  }
  out += vt::CursorShapeBytes(shown.dialect, CursorShape::Hidden);
  const bool shownAlready = form == HandBackForm::Normal && shown.valid && shown.cursorKnown &&
                            shown.cursor != CursorShape::Hidden;
  if (!shownAlready) out += vt::kShowCursor;
}

void HandBackTerminal(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  AppendHandBack(screen, shown, HandBackForm::Normal, out);
  // The terminal is the user's again: what it shows is no longer ours to know.
  shown.valid = false;
  shown.cursorKnown = false;
  shown.cursorRow = 0;
  shown.cursorColumn = 0;
  shown.style = CursorShape::Hidden;
}

}  // namespace lexdrill
