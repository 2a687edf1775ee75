// A changed row brought up to date: the plain diff of its cells with a blank tail erased (EL,
// ECH or blanks), ICH or DCH first where the row is the shown one shifted; the shortest kept,
// counting the way on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "models/frame_internal.h"
#include "models/vt_sequences.h"

namespace lexdrill::frame {
namespace {

// ICH and DCH shift a row's cells by at most this many columns.
constexpr int kMaxShift = 8;

// Writes the glyph of a cell at the terminal's cursor, which stands at row, column. After the
// terminal's last column the cursor waits to wrap (or, with autowrap off, stays there): only a
// move takes it on.
void PutGlyph(FrameWriter& w, int row, int column, ScreenCell cell) {
  SetAttribute(w, cell.attribute);
  char bytes[4];
  w.out.append(bytes, GlyphBytes(cell.character, w.view.shown.utf8, bytes));
  if (row == w.drawingRow) w.drawingCells[static_cast<std::size_t>(column - 1)] = cell;
  w.state.row = row;
  w.state.column = column + 1;
  NoteSavePoint(w);
}

// Blanks the changed cells first..last of a row whose grid cells from first to its end are all
// blank: EL where the row reaches the terminal's right edge, else ECH, or blanks written
// where they are shorter, or where an erase does not fill with the pen's colours.
void EraseTail(FrameWriter& w, int row, int first, int last) {
  Reach(w, row, first);
  SetAttribute(w, kClearAttribute);
  const int count = last - first + 1;
  std::string erase = SequenceBytes(vt::AppendEraseCharacters, count);
  int erasedTo = last;
  const Extent& extent = w.view.extent;
  if (extent.columns == extent.terminalColumns && erase.size() >= vt::kEraseToRightEdge.size()) {
    erase = vt::kEraseToRightEdge;
    erasedTo = extent.columns;
  }
  if (static_cast<std::size_t>(count) < erase.size() || !w.view.shown.terminal.eraseInPen ||
      !Takes(w.view.shown, plan::kEraseTail)) {
    for (int c = first; c <= last; ++c) {
      PutGlyph(w, row, c, kBlank);
    }
    return;
  }
  w.out += erase;
  std::fill(w.drawingCells.begin() + first - 1, w.drawingCells.begin() + erasedTo, kBlank);
}

// The plain diff of the row being drawn, up to column `last`: the changed cells written, a
// blank tail erased.
void DiffRow(FrameWriter& w, int row, int last) {
  int firstChange = 0;
  int lastChange = 0;
  int tailStart = 1;  // the grid row is blank from here to `last`
  for (int c = 1; c <= last; ++c) {
    const ScreenCell wanted = GridCell(w.view, row, c);
    if (wanted != kBlank) tailStart = c + 1;
    if (wanted != w.drawingCells[static_cast<std::size_t>(c - 1)]) {
      if (firstChange == 0) firstChange = c;
      lastChange = c;
    }
  }
  if (firstChange == 0) return;
  for (int c = firstChange; c <= lastChange && c < tailStart; ++c) {
    if (w.out.size() >= w.budget) return;
    const ScreenCell wanted = GridCell(w.view, row, c);
    if (wanted == w.drawingCells[static_cast<std::size_t>(c - 1)]) continue;
    if (w.state.row != row || w.state.column != c) Reach(w, row, c);
    PutGlyph(w, row, c, wanted);
  }
  if (lastChange < tailStart) return;
  int eraseFrom = std::max(firstChange, tailStart);
  while (GridCell(w.view, row, eraseFrom) ==
         w.drawingCells[static_cast<std::size_t>(eraseFrom - 1)])
    ++eraseFrom;
  EraseTail(w, row, eraseFrom, lastChange);
}

// Whether, from column on, the grid row is the row being drawn shifted right by count cells
// (that many inserted at column) or left (that many deleted there).
bool ShiftMatches(const FrameWriter& w, int row, int column, int count, bool insert) {
  const int last = w.view.extent.columns;
  if (column + count > last) return false;
  for (int c = column; c + count <= last; ++c) {
    const bool same =
        insert
            ? GridCell(w.view, row, c + count) == w.drawingCells[static_cast<std::size_t>(c - 1)]
            : GridCell(w.view, row, c) == w.drawingCells[static_cast<std::size_t>(c + count - 1)];
    if (!same) return false;
  }
  return true;
}

// ICH or DCH at row, column. The terminal shifts the rest of its line, blanks the cells left
// vacated as an erase does (in the current colours, light grey on black here, where it erases
// in them) and leaves the cursor where it is.
void ShiftRow(FrameWriter& w, int row, int column, int count, bool insert) {
  Reach(w, row, column);
  SetAttribute(w, kClearAttribute);
  w.out += SequenceBytes(insert ? vt::AppendInsertCharacters : vt::AppendDeleteCharacters, count);
  const auto at = w.drawingCells.begin() + column - 1;
  const auto end = w.drawingCells.begin() + w.view.extent.columns;
  const ScreenCell vacated = ErasedCell(w.view.shown);
  if (insert) {
    std::copy_backward(at, end - count, end);
    std::fill(at, at + count, vacated);
  } else {
    std::copy(at + count, end, at);
    std::fill(end - count, end, vacated);
  }
}

// A changed row's plans tried one after the other from the same start, the shortest kept with
// the way on to the next place counted; each after the first stops short once it is as long
// as the best so far.
struct RowTrials {
  FrameWriter& w;
  CellPosition next;
  TerminalState start;
  RowCells startCells;
  std::size_t mark;    // where the row's bytes begin
  std::size_t budget;  // the frame's
  std::size_t bestCost = kUnreachable;
  std::string bestBytes{};
  TerminalState bestState{};
};

template <typename Plan>
void Try(RowTrials& t, const Plan& plan) {
  FrameWriter& w = t.w;
  if (t.bestCost != kUnreachable) w.budget = std::min(t.budget, t.mark + t.bestCost);
  plan();
  const std::size_t cost = w.out.size() - t.mark + MoveCost(w, t.next);
  if (cost < t.bestCost) {
    t.bestCost = cost;
    t.bestBytes.assign(w.out, t.mark);
    t.bestState = w.state;
  }
  w.out.resize(t.mark);
  w.state = t.start;
  w.drawingCells = t.startCells;
}

// ICH and DCH of 1 to kMaxShift cells wherever the row, from its first change, is the one shown
// shifted. A character put in beside an equal one, or taken out of a run of them, shifts the
// row from any cell of the run: the shift may start up to its count of columns before the first
// change. A shift is tried only where something other than blanks moves.
void TryShifts(RowTrials& t, int row, int firstChange, int last) {
  FrameWriter& w = t.w;
  int lastShown = 0;
  for (int c = w.view.extent.columns; c >= 1 && lastShown == 0; --c) {
    if (t.startCells[static_cast<std::size_t>(c - 1)] != kBlank) lastShown = c;
  }
  for (int count = 1; count <= kMaxShift; ++count) {
    if (!Takes(w.view.shown, count == 1 ? plan::kShiftOne : plan::kShiftMore)) continue;
    for (const bool insert : {true, false}) {
      const int lastColumn = std::min(firstChange, insert ? lastShown : lastShown - count);
      for (int column = std::max(firstChange - count, 1); column <= lastColumn; ++column) {
        if (!ShiftMatches(w, row, column, count, insert)) continue;
        Try(t, [&] {
          ShiftRow(w, row, column, count, insert);
          DiffRow(w, row, last);
        });
      }
    }
  }
}

}  // namespace

// The plans: the plain diff, and where the row from its first change is the shown one
// shifted, ICH or DCH first (they act on the terminal's whole line, so only where the grid row
// is all of it). The shifts go first: where one fits, the plain diff is long and stops short.
void DrawRow(FrameWriter& w, int row, int firstChange, CellPosition next, int last) {
  if (firstChange == 0) return;
  const int columns = w.view.extent.columns;
  const ScreenCell* shown = w.shownBefore[static_cast<std::size_t>(row)];
  std::copy(shown, shown + columns, w.drawingCells.begin());
  w.drawingRow = row;
  if (last < columns || w.view.screen.geometry.columns != w.view.extent.terminalColumns) {
    DiffRow(w, row, last);
  } else {
    RowTrials t{w, next, w.state, w.drawingCells, w.out.size(), w.budget};
    TryShifts(t, row, firstChange, last);
    Try(t, [&] { DiffRow(w, row, last); });
    w.out += t.bestBytes;
    w.state = t.bestState;
    w.budget = t.budget;
  }
  w.drawingRow = 0;
}

}  // namespace lexdrill::frame
