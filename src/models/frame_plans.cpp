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
    w.out += region;
    s.row = 1;
    s.column = 1;
  }
  Reach(w, bottom, 1, false);
  w.out.append(static_cast<std::size_t>(count), '\n');
  if (!wholeScreen) {
    w.out += vt::kResetScrollRegion;
    s.row = 1;
    s.column = 1;
  }
  NoteSavePoint(w);
  const ScreenCell* scrolledIn = besideGrid ? kUnpaintedRow.data() : ErasedRow(w.view.shown);
  for (int row = top; row <= bottom; ++row) {
    const auto at = static_cast<std::size_t>(row);
    w.shownBefore[at] =
        row + count <= bottom ? w.shownBefore[at + static_cast<std::size_t>(count)] : scrolledIn;
  }
}

// The grid row shown on the terminal's first row: unchanged while the logical cursor's row
// stays in view, else moved only as far as it takes.
int ViewTopFor(const TextScreen& screen, const ShownScreen& shown) {
  const int rows = screen.geometry.rows;
  if (shown.size.rows >= rows) return 1;
  const int cursorRow = std::clamp(screen.cursorRow, 1, rows);
  int top = std::clamp(shown.viewTop, 1, rows - shown.size.rows + 1);
  if (cursorRow < top) top = cursorRow;
  if (cursorRow > top + shown.size.rows - 1) top = cursorRow - shown.size.rows + 1;
  return top;
}

// Where the terminal's cursor is to be shown; row 0 when it is hidden. A cursor in PendingWrap
// stands on the last column of its row.
CellPosition CursorStopFor(const TextScreen& screen, const Extent& extent, int viewTop) {
  if (screen.hardwareCursor == CursorShape::Hidden) return {};
  const int row = std::clamp(screen.cursorRow, 1, screen.geometry.rows) - viewTop + 1;
  const int column = std::clamp(screen.cursorColumn, 1, screen.geometry.columns);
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
    if (!record.known || record.cursor != CursorShape::Hidden) w.out += vt::kHideCursor;
  } else {
    const CursorPlaceCost way = CostToCursorPlace(w);
    TerminalState& s = w.state;
    if (way.byRestore < way.byMove) {
      w.out.insert(s.savePoint, vt::kSaveCursor);
      w.out += vt::kRestoreCursor;
      s.row = w.cursorPlace.row;
      s.column = w.cursorPlace.column;
      s.attribute = s.savedAttribute;
      SetAttribute(w, kPrintAttribute);
    } else {
      // Rewriting unchanged cells is often shorter than the move: a typed blank costs one byte.
      SetAttribute(w, kPrintAttribute);
      if (!AtCursorPlace(w, s)) Reach(w, w.cursorPlace.row, w.cursorPlace.column, false);
    }
    if (record.style != wanted) {
      w.out += vt::CursorShapeBytes(w.view.shown.terminal.dialect, wanted);
      record.style = wanted;
    }
    if (!record.known || record.cursor == CursorShape::Hidden) w.out += vt::kShowCursor;
  }
  record.cursor = wanted;
  record.known = true;
  ForgetWaitAfterSequences(w, before);
}

// What is the same for every plan of a frame.
struct FrameInput {
  FrameView view;
  CellPosition cursorPlace;
  // The terminal rows whose grid rows changed since the last frame (all of them when the
  // record was forgotten or the view moved).
  std::array<bool, kMaxScreenRows + 1> changed{};
  int changedRows = 0;
};

enum class PlanKind : std::uint8_t { Diff, ReplayScrolls, EraseFirst, EraseBelow };

struct Plan {
  PlanKind kind = PlanKind::Diff;
  CellPosition erase;  // EraseBelow: the cell ESC[J goes out from
};

struct PlanResult {
  std::string bytes;
  TerminalState state;
  CursorRecord cursor;
};

// The first column up to `last` where the grid row differs from what the terminal shows
// before it is drawn; 0 when it does not.
int FirstChange(const FrameWriter& w, int row, int last) {
  const ScreenCell* shown = w.shownBefore[static_cast<std::size_t>(row)];
  for (int c = 1; c <= last; ++c) {
    if (GridCell(w.view, row, c) != shown[c - 1]) return c;
  }
  return 0;
}

// One way of bringing the terminal up to date; RenderFrame keeps the shortest. A plan stops
// short once it has written `budget` bytes.
void WritePlan(const FrameInput& in, Plan plan, std::size_t budget, PlanResult& result) {
  const TextScreen& screen = in.view.screen;
  const ShownScreen& shown = in.view.shown;
  const int viewTop = in.view.viewTop;
  FrameWriter w{in.view, in.cursorPlace, result.bytes, {}, {}, 0, {}, budget};
  w.state.row = shown.cursorRow;
  w.state.column = shown.cursorColumn;
  result.cursor = {shown.cursor, shown.cursorKnown, shown.style};
  const int rows = in.view.extent.rows;
  for (int row = 1; row <= rows; ++row)
    w.shownBefore[static_cast<std::size_t>(row)] = RecordedRow(shown, row);
  NoteSavePoint(w);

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
    w.out += vt::kEraseScreen;
    ForgetWaitAfterSequences(w, erase);
    for (int row = 1; row <= rows; ++row)
      w.shownBefore[static_cast<std::size_t>(row)] = kBlankRow.data();
    drawnFrom = 1;
  }
  const CellPosition erase = plan.kind == PlanKind::EraseBelow ? plan.erase : CellPosition{};
  if (erase.row > 0) {
    for (int row = erase.row + 1; row <= rows; ++row)
      w.shownBefore[static_cast<std::size_t>(row)] = kBlankRow.data();
    drawnFrom = erase.row + 1;
  }

  // Each row's plan is chosen with the way on to the next stop in mind: the next drawn row's
  // first change (or the erase), or after the last one the cursor's place.
  std::array<int, kMaxScreenRows + 1> firstChange{};
  std::array<int, kMaxScreenRows + 1> lastColumn{};
  std::array<CellPosition, kMaxScreenRows + 1> nextPlace{};
  CellPosition next = in.cursorPlace;
  for (int row = rows; row >= 1; --row) {
    const auto at = static_cast<std::size_t>(row);
    const bool eraseRow = row == erase.row;
    lastColumn[at] = eraseRow ? erase.column - 1 : in.view.extent.columns;
    const bool drawn = in.changed[at] || row >= drawnFrom || eraseRow;
    firstChange[at] = drawn ? FirstChange(w, row, lastColumn[at]) : 0;
    if (eraseRow) {
      nextPlace[at] = erase;
      next = erase;
    } else {
      nextPlace[at] = next;
    }
    if (firstChange[at] > 0) next = {row, firstChange[at], false};
  }
  for (int row = 1; row <= rows; ++row) {
    if (w.out.size() >= w.budget) return;
    const auto at = static_cast<std::size_t>(row);
    if (firstChange[at] > 0) DrawRow(w, row, firstChange[at], nextPlace[at], lastColumn[at]);
    if (row == erase.row) {
      Reach(w, erase.row, erase.column, false);
      SetAttribute(w, kClearAttribute);
      w.out += vt::kEraseBelow;
    }
  }
  PlaceCursor(w, result.cursor);
  result.state = w.state;
}

// The last column of a terminal row where the grid is not blank; 0 when it is all blank.
int LastGlyph(const FrameView& v, int row) {
  const ScreenCell* grid = &CellAt(v.screen, v.viewTop + row - 1, 1);
  if (std::equal(grid, grid + v.extent.columns, kBlankRow.begin())) return 0;
  for (int c = v.extent.columns; c >= 1; --c) {
    if (RecordedForm(grid[c - 1]) != kBlank) return c;
  }
  return 0;
}

// The first cell from which the grid in view is all blank; the row after the last when its last
// cell is not.
CellPosition BlankTailStart(const FrameView& v) {
  for (int row = v.extent.rows; row >= 1; --row) {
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

// The first cell from `from` on where the terminal shows other than a blank, and how many rows
// have such cells; row 0 when there is none. Only changed rows can: the others show the grid.
CellPosition FirstShownFrom(const FrameInput& in, CellPosition from, int& rowsShown) {
  CellPosition first;
  rowsShown = 0;
  for (int row = from.row; row <= in.view.extent.rows; ++row) {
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
// thing to erase in it is. Only where there is something to erase on more than one row: on
// one, EL does as well.
int EraseBelowPoints(const FrameInput& in, std::array<CellPosition, 2>& points) {
  const CellPosition tail = BlankTailStart(in.view);
  if (tail.row > in.view.extent.rows) return 0;
  int rowsShown = 0;
  const CellPosition shown = FirstShownFrom(in, tail, rowsShown);
  if (rowsShown < 2) return 0;
  points[0] = tail;
  if ((shown.row == tail.row && shown.column == tail.column) ||
      !Takes(in.view.shown, plan::kEraseBelowShown)) {
    return 1;
  }
  points[1] = shown;
  return 2;
}

// The fewest bytes ESC[2J and a redraw can take: the erase and one per glyph to draw.
bool EraseFirstMayWin(const FrameInput& in, std::size_t best) {
  std::size_t least = vt::kEraseScreen.size();
  for (int row = 1; row <= in.view.extent.rows; ++row) {
    for (int c = 1; c <= in.view.extent.columns; ++c) {
      if (GridCell(in.view, row, c) != kBlank && ++least >= best) return false;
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
  if (scrolled && Takes(shown, plan::kReplayScrolls)) consider({PlanKind::ReplayScrolls, {}});
  // ESC[2J and ESC[J blank the terminal beside and below the grid too; where they blank in the
  // terminal's own colours, every blank would have to be painted again after them.
  if (extent.CoversTerminal() && shown.terminal.eraseInPen) {
    if (Takes(shown, plan::kEraseFirst) && EraseFirstMayWin(in, best.bytes.size())) {
      consider({PlanKind::EraseFirst, {}});
    }
    if (Takes(shown, plan::kEraseBelow) && in.changedRows >= 2 && RowsToErase(in) >= 2) {
      std::array<CellPosition, 2> points;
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
    const ScreenCell* grid = &CellAt(screen, viewTop + row - 1, 1);
    for (int c = 0; c < extent.columns; ++c)
      recorded[c] = RecordedForm(grid[c]);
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
}

void InvalidateShown(ShownScreen& shown, platform::ScreenSize size) {
  shown.size = frame::Sanitized(size);
  shown.valid = false;
}

}  // namespace lexdrill
