// A whole frame: the rows that changed since the last one, brought up to date by each of the
// frame's plans (the plain diff; the window's scrolls replayed first; ESC[2J first; ESC[J from
// where the grid's blank tail starts), each ending with the cursor at its place, shape and
// visibility, by a move or by DECRC back to where it stood; the shortest plan is written.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "models/frame_internal.h"
#include "models/screen_frame.h"
#include "models/vt_sequences.h"

namespace lexdrill {
namespace frame {

namespace {

// Scrolls terminal rows top..bottom up by count rows, as the text window scrolled, and what they
// show with them. DECSTBM homes the cursor, so the bottom row is addressed after it. Lines
// scrolled in take the pen's colours: beside a grid narrower than the terminal they must be
// the terminal's own, and the grid part of them is painted again by the diff, as it is where
// the terminal scrolls in blanks of its own colours whatever the pen.
void ScrollUp(FrameWriter& w, int top, int bottom, int count) {
  TerminalState& s = w.state;
  const bool wholeScreen = top == 1 && bottom == w.view.extent.terminalRows;
  const bool besideGrid = w.view.extent.columns < w.view.extent.terminalColumns;
  if (besideGrid) {
    ResetAttributes(w);
  } else {
    SetAttribute(w, kClearAttribute);
  }
  if (!wholeScreen) {
    std::string region;
    vt::AppendScrollRegion(region, top, bottom);
    Emit(w, region);
    s.row = 1;
    s.column = 1;
  }
  BringTo(w, bottom, 1, false);
  Emit(w, std::string(static_cast<std::size_t>(count), '\n'));
  if (!wholeScreen) {
    Emit(w, vt::kResetScrollRegion);
    s.row = 1;
    s.column = 1;
  }
  NoteStop(w);
  const ScreenCell* scrolledIn = besideGrid ? kUnpaintedRow.data() : ErasedRow(w.view.shown);
  for (int row = top; row <= bottom; ++row) {
    const auto at = static_cast<std::size_t>(row);
    w.source[at] =
        row + count <= bottom ? w.source[at + static_cast<std::size_t>(count)] : scrolledIn;
  }
}

// The grid row shown on the terminal's first row: unchanged while the logical cursor's row
// stays in view, else moved only as far as it takes.
int ViewTopFor(const TextScreen& screen, const ShownScreen& shown) {
  const int rows = GridRows(screen);
  if (shown.size.rows >= rows) return 1;
  const int cursorRow = std::clamp(screen.cursorRow, 1, rows);
  int top = std::clamp(shown.viewTop, 1, rows - shown.size.rows + 1);
  if (cursorRow < top) top = cursorRow;
  if (cursorRow > top + shown.size.rows - 1) top = cursorRow - shown.size.rows + 1;
  return top;
}

// Where the terminal's cursor is to be shown; row 0 when it is hidden. A cursor in PendingWrap
// stands on the last column of its row.
Stop CursorStopFor(const TextScreen& screen, const Extent& extent, int viewTop) {
  if (screen.hardwareCursor == CursorShape::Hidden) return {};
  const int row = std::clamp(screen.cursorRow, 1, GridRows(screen)) - viewTop + 1;
  const int column = std::clamp(screen.cursorColumn, 1, GridColumns(screen));
  return {std::clamp(row, 1, extent.terminalRows), std::min(column, extent.terminalColumns), true};
}

// The cursor's visibility and style as the frame leaves them.
struct CursorRecord {
  CursorShape cursor = CursorShape::Hidden;
  bool known = false;
  CursorShape style = CursorShape::Hidden;
};

// The pen back to light grey on black, and the cursor to its place, shape and visibility.
void PlaceCursor(FrameWriter& w, CursorRecord& record) {
  const CursorShape wanted = w.view.screen.hardwareCursor;
  const std::size_t before = w.out.size();
  if (wanted == CursorShape::Hidden) {
    SetAttribute(w, kPrintAttribute);
    if (!record.known || record.cursor != CursorShape::Hidden) Emit(w, vt::kHideCursor);
  } else {
    const CursorWay way = CursorWayCost(w);
    TerminalState& s = w.state;
    if (way.restore < way.move) {
      w.out.insert(s.savePoint, vt::kSaveCursor);
      Emit(w, vt::kRestoreCursor);
      s.row = w.cursorStop.row;
      s.column = w.cursorStop.column;
      s.attribute = s.savedAttribute;
      SetAttribute(w, kPrintAttribute);
    } else {
      // Rewriting unchanged cells is often shorter than the move: a typed blank costs one byte.
      SetAttribute(w, kPrintAttribute);
      if (!AtCursorStop(w, s)) BringTo(w, w.cursorStop.row, w.cursorStop.column, false);
    }
    if (record.style != wanted) {
      Emit(w, vt::CursorShapeBytes(w.view.shown.terminal.dialect, wanted));
      record.style = wanted;
    }
    if (!record.known || record.cursor == CursorShape::Hidden) Emit(w, vt::kShowCursor);
  }
  record.cursor = wanted;
  record.known = true;
  ForgetWaitAfterSequences(w, before);
}

// What is the same for every plan of a frame.
struct FrameInput {
  FrameView view;
  Stop cursorStop;
  // The terminal rows whose grid rows changed since the last frame (all of them when the
  // record was forgotten or the view moved).
  std::array<bool, kMaxScreenRows + 1> changed{};
  int changedRows = 0;
};

enum class PlanKind : std::uint8_t { Diff, ReplayScrolls, EraseFirst, EraseBelow };

struct Plan {
  PlanKind kind = PlanKind::Diff;
  Stop erase;  // EraseBelow: the cell ESC[J goes out from
};

struct PlanResult {
  std::string bytes;
  TerminalState state;
  CursorRecord cursor;
};

// The first column up to `last` where the grid row differs from what the terminal shows
// before it is drawn; 0 when it does not.
int FirstChange(const FrameWriter& w, int row, int last) {
  const ScreenCell* shown = w.source[static_cast<std::size_t>(row)];
  for (int c = 1; c <= last; ++c) {
    if (Wanted(w.view, row, c) != shown[c - 1]) return c;
  }
  return 0;
}

// One way of bringing the terminal up to date; RenderFrame keeps the shortest. A plan stops
// short once it has written `budget` bytes.
void WritePlan(const FrameInput& in, Plan plan, std::size_t budget, PlanResult& result) {
  const TextScreen& screen = in.view.screen;
  const ShownScreen& shown = in.view.shown;
  const int viewTop = in.view.viewTop;
  FrameWriter w{in.view, in.cursorStop, result.bytes, {}, {}, 0, {}, budget};
  w.state.row = shown.cursorRow;
  w.state.column = shown.cursorColumn;
  result.cursor = {shown.cursor, shown.cursorKnown, shown.style};
  const int rows = in.view.extent.rows;
  for (int row = 1; row <= rows; ++row)
    w.source[static_cast<std::size_t>(row)] = RecordedRow(shown, row);
  NoteStop(w);

  int drawnFrom = rows + 1;
  if (plan.kind == PlanKind::ReplayScrolls) {
    // The view moving down is the terminal's whole screen scrolling up.
    const int viewShift = viewTop - shown.viewTop;
    if (viewShift > 0 && viewShift < rows) ScrollUp(w, 1, rows, viewShift);
    const int top = std::max(screen.windowTop, viewTop) - viewTop + 1;
    const int bottom = std::min(screen.windowBottom, viewTop + rows - 1) - viewTop + 1;
    const std::uint32_t scrolls = screen.scrollCount - shown.scrollCount;
    if (scrolls > 0 && top < bottom && scrolls < static_cast<std::uint32_t>(bottom - top + 1)) {
      ScrollUp(w, top, bottom, static_cast<int>(scrolls));
    }
  } else if (plan.kind == PlanKind::EraseFirst) {
    SetAttribute(w, kClearAttribute);
    const std::size_t erase = w.out.size();
    Emit(w, vt::kEraseScreen);
    ForgetWaitAfterSequences(w, erase);
    for (int row = 1; row <= rows; ++row)
      w.source[static_cast<std::size_t>(row)] = kBlankRow.data();
    drawnFrom = 1;
  }
  const Stop erase = plan.kind == PlanKind::EraseBelow ? plan.erase : Stop{};
  if (erase.row > 0) {
    for (int row = erase.row + 1; row <= rows; ++row)
      w.source[static_cast<std::size_t>(row)] = kBlankRow.data();
    drawnFrom = erase.row + 1;
  }

  // Each row's plan is chosen with the way on to the next stop in mind: the next drawn row's
  // first change (or the erase), or after the last one the cursor's place.
  std::array<int, kMaxScreenRows + 1> firstChange{};
  std::array<int, kMaxScreenRows + 1> lastColumn{};
  std::array<Stop, kMaxScreenRows + 1> nextStop{};
  Stop next = in.cursorStop;
  for (int row = rows; row >= 1; --row) {
    const auto at = static_cast<std::size_t>(row);
    const bool eraseRow = row == erase.row;
    lastColumn[at] = eraseRow ? erase.column - 1 : in.view.extent.columns;
    const bool drawn = in.changed[at] || row >= drawnFrom || eraseRow;
    firstChange[at] = drawn ? FirstChange(w, row, lastColumn[at]) : 0;
    if (eraseRow) {
      nextStop[at] = erase;
      next = erase;
    } else {
      nextStop[at] = next;
    }
    if (firstChange[at] > 0) next = {row, firstChange[at], false};
  }
  for (int row = 1; row <= rows; ++row) {
    if (w.out.size() >= w.budget) return;
    const auto at = static_cast<std::size_t>(row);
    if (firstChange[at] > 0) DrawRow(w, row, firstChange[at], nextStop[at], lastColumn[at]);
    if (row == erase.row) {
      BringTo(w, erase.row, erase.column, false);
      SetAttribute(w, kClearAttribute);
      Emit(w, vt::kEraseBelow);
    }
  }
  PlaceCursor(w, result.cursor);
  result.state = w.state;
}

// The last column of a terminal row where the grid is not blank; 0 when it is all blank.
int LastGlyph(const FrameView& v, int row) {
  const int gridRow = v.viewTop + row - 1;
  const ScreenCell* grid =
      &v.screen.cells[static_cast<std::size_t>((gridRow - 1) * v.screen.geometry.columns)];
  if (std::equal(grid, grid + v.extent.columns, kBlankRow.begin())) return 0;
  for (int c = v.extent.columns; c >= 1; --c) {
    if (ShownForm(grid[c - 1]) != kBlank) return c;
  }
  return 0;
}

// The first cell from which the grid, up to terminal row `lastRow`, is all blank; row
// lastRow + 1 when its last cell is not.
Stop BlankTailStart(const FrameView& v, int lastRow) {
  for (int row = lastRow; row >= 1; --row) {
    const int last = LastGlyph(v, row);
    if (last == 0) continue;
    if (last == v.extent.columns) return {row + 1, 1};
    return {row, last + 1};
  }
  return {1, 1};
}

// How many changed rows show something beyond the grid's last glyph on them: the rows an
// erase to the end of the screen could save erasing one by one.
int RowsToErase(const FrameInput& in) {
  int count = 0;
  for (int row = 1; row <= in.view.extent.rows; ++row) {
    if (!in.changed[static_cast<std::size_t>(row)]) continue;
    const ScreenCell* shown = RecordedRow(in.view.shown, row);
    const int last = LastGlyph(in.view, row);
    for (int c = in.view.extent.columns; c > last; --c) {
      if (shown[c - 1] != kBlank) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The first cell from `from` on, up to terminal row `lastRow`, where the terminal shows other
// than a blank, and how many rows have such cells; row 0 when there is none. Only changed rows
// can: the others show the grid.
Stop FirstShownFrom(const FrameInput& in, Stop from, int lastRow, int& rowsShown) {
  Stop first;
  rowsShown = 0;
  for (int row = from.row; row <= lastRow; ++row) {
    if (!in.changed[static_cast<std::size_t>(row)]) continue;
    const ScreenCell* shown = RecordedRow(in.view.shown, row);
    for (int c = row == from.row ? from.column : 1; c <= in.view.extent.columns; ++c) {
      if (shown[c - 1] == kBlank) continue;
      if (first.row == 0) first = {row, c, false};
      ++rowsShown;
      break;
    }
  }
  return first;
}

// The cells ESC[J could go out from: where the grid's blank tail starts, or where the first
// thing to erase in it is; both for the whole grid and for the grid above its last row, when
// that row (the key line) is drawn again after the erase. Only where there is something to
// erase on more than one row: on one, EL does as well.
int EraseBelowPoints(const FrameInput& in, std::array<Stop, 4>& points) {
  int count = 0;
  const int rows = in.view.extent.rows;
  for (const int lastRow : {rows, rows - 1}) {
    if (lastRow < 1 || (lastRow < rows && LastGlyph(in.view, rows) == 0)) continue;
    const Stop tail = BlankTailStart(in.view, lastRow);
    if (tail.row > lastRow) continue;
    int rowsShown = 0;
    const Stop shown = FirstShownFrom(in, tail, lastRow, rowsShown);
    if (rowsShown < 2) continue;
    points[static_cast<std::size_t>(count++)] = tail;
    if (shown.row != tail.row || shown.column != tail.column) {
      points[static_cast<std::size_t>(count++)] = shown;
    }
  }
  return count;
}

// The fewest bytes ESC[2J and a redraw can take: the erase and one per glyph to draw.
bool EraseFirstMayWin(const FrameInput& in, std::size_t best) {
  std::size_t least = vt::kEraseScreen.size();
  for (int row = 1; row <= in.view.extent.rows; ++row) {
    for (int c = 1; c <= in.view.extent.columns; ++c) {
      if (Wanted(in.view, row, c) != kBlank && ++least >= best) return false;
    }
  }
  return least < best;
}

}  // namespace
}  // namespace frame

void RenderFrame(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  using namespace frame;
  bool everyRow = !shown.valid;
  if (!shown.valid) PaintTakeOver(screen, shown, out);
  // The key line's cells are eight columns wide, and tabs cross them for a byte each; the run
  // sets the tab stops they count on when it first shows the key line, and leaves the
  // terminal's own alone until then. CR brings the cursor to column 1 of its row, from where
  // the stops are set.
  if (screen.keyLineOn && !shown.tabStopsSet) {
    out += '\r';
    AppendTabStops(ExtentOf(screen, shown).terminalColumns, out);
    shown.tabStopsSet = true;
    if (shown.cursorRow > 0) shown.cursorColumn = 1;
  }
  const Extent extent = ExtentOf(screen, shown);
  const int viewTop = ViewTopFor(screen, shown);
  FrameInput in{{screen, shown, extent, viewTop}, CursorStopFor(screen, extent, viewTop), {}, 0};
  if (viewTop != shown.viewTop) everyRow = true;
  for (int row = 1; row <= extent.rows; ++row) {
    const bool changed = everyRow || RowChangedSince(screen, viewTop + row - 1, shown.drawnStamp);
    in.changed[static_cast<std::size_t>(row)] = changed;
    if (changed) ++in.changedRows;
  }
  const bool scrolled = screen.scrollCount != shown.scrollCount || viewTop > shown.viewTop;

  PlanResult best;
  WritePlan(in, {}, kUnreachable, best);
  PlanResult trial;
  const auto consider = [&](Plan plan) {
    trial.bytes.clear();
    WritePlan(in, plan, best.bytes.size(), trial);
    if (trial.bytes.size() < best.bytes.size()) std::swap(best, trial);
  };
  if (scrolled) consider({PlanKind::ReplayScrolls, {}});
  // ESC[2J and ESC[J blank the terminal beside and below the grid too; where they blank in the
  // terminal's own colours, every blank would have to be painted again after them.
  if (extent.CoversTerminal() && shown.terminal.eraseInPen) {
    if (EraseFirstMayWin(in, best.bytes.size())) consider({PlanKind::EraseFirst, {}});
    if (in.changedRows >= 2 && RowsToErase(in) >= 2) {
      std::array<Stop, 4> points;
      const int count = EraseBelowPoints(in, points);
      for (int i = 0; i < count; ++i)
        consider({PlanKind::EraseBelow, points[static_cast<std::size_t>(i)]});
    }
  }

  // After any plan the terminal shows the grid: the changed rows are recorded from it (the
  // others show it already, whatever the plan erased and drew again).
  for (int row = 1; row <= extent.rows; ++row) {
    if (!in.changed[static_cast<std::size_t>(row)]) continue;
    ScreenCell* recorded = RecordedRow(shown, row);
    const ScreenCell* grid =
        &screen.cells[static_cast<std::size_t>((viewTop + row - 2) * screen.geometry.columns)];
    for (int c = 0; c < extent.columns; ++c)
      recorded[c] = ShownForm(grid[c]);
  }
  out += best.bytes;
  shown.viewTop = viewTop;
  shown.scrollCount = screen.scrollCount;
  shown.drawnStamp = screen.cellStamp;
  shown.cursorRow = best.state.row;
  shown.cursorColumn = best.state.column;
  shown.cursor = best.cursor.cursor;
  shown.cursorKnown = best.cursor.known;
  shown.style = best.cursor.style;
  if (shown.style != CursorShape::Hidden) shown.styleChanged = true;
}

void InvalidateShown(ShownScreen& shown, platform::ScreenSize size) {
  shown.size = frame::Sanitized(size);
  shown.valid = false;
}

}  // namespace lexdrill
