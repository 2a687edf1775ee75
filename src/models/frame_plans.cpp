// A whole frame: the rows that changed since the last one, brought up to date by each of the
// frame's plans (the plain diff; the window's scrolls replayed first; ESC[2J first; ESC[J from
// where the grid's blank tail starts), each ending with the cursor at its place, shape and
// visibility, by a move or by DECRC back to where it stood; the shortest plan is written.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "models/frame_internal.h"
#include "models/screen_frame.h"
#include "models/vt_sequences.h"

namespace lexdrill {
namespace frame {

namespace {

// ESC[2J; where the run draws on the terminal's main screen, the erase that keeps what it
// erases out of the scroll-back, which leaves the cursor home.
std::string_view ScreenErase(const ShownScreen& shown) {
  return shown.terminal.drawsOnMainScreen ? vt::kEraseScreenInPlace : vt::kEraseScreen;
}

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
  Reach(w, bottom, 1);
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
CellPosition CursorPlaceFor(const TextScreen& screen, const Extent& extent, int viewTop) {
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
      if (!AtCursorPlace(w, s)) Reach(w, w.cursorPlace.row, w.cursorPlace.column);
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

// A writer at the start of a plan: the terminal as the record has it. A plan stops short once
// it has written `budget` bytes.
FrameWriter StartPlan(const FrameInput& in, std::size_t budget, PlanResult& result) {
  const ShownScreen& shown = in.view.shown;
  FrameWriter w{in.view, in.cursorPlace, result.bytes, {}, {}, 0, {}, budget};
  w.state.row = shown.cursorRow;
  w.state.column = shown.cursorColumn;
  result.cursor = {shown.cursor, shown.cursorKnown, shown.style};
  for (int row = 1; row <= in.view.extent.rows; ++row)
    w.shownBefore[static_cast<std::size_t>(row)] = RecordedRow(shown, row);
  NoteSavePoint(w);
  return w;
}

// The window's scrolls replayed, and the view's move down as the whole screen's scroll up.
void ReplayScrolls(FrameWriter& w) {
  const TextScreen& screen = w.view.screen;
  const int viewTop = w.view.viewTop;
  const int rows = w.view.extent.rows;
  const int viewShift = viewTop - w.view.shown.viewTop;
  if (viewShift > 0 && viewShift < rows) ScrollUp(w, 1, rows, viewShift);
  const int top = std::max(screen.windowTop, viewTop) - viewTop + 1;
  const int bottom = std::min(screen.windowBottom, viewTop + rows - 1) - viewTop + 1;
  const std::uint32_t scrolls = screen.scrollCount - w.view.shown.scrollCount;
  if (scrolls > 0 && top < bottom && scrolls < static_cast<std::uint32_t>(bottom - top + 1)) {
    ScrollUp(w, top, bottom, static_cast<int>(scrolls));
  }
}

// What the plan does before the rows are drawn; the first row that is then drawn whole.
int BeforeTheRows(FrameWriter& w, Plan plan) {
  const int rows = w.view.extent.rows;
  int blankFrom = rows + 1;
  if (plan.kind == PlanKind::ReplayScrolls) {
    ReplayScrolls(w);
  } else if (plan.kind == PlanKind::EraseFirst) {
    SetAttribute(w, kClearAttribute);
    const std::size_t erase = w.out.size();
    w.out += ScreenErase(w.view.shown);
    ForgetWaitAfterSequences(w, erase);
    if (w.view.shown.terminal.drawsOnMainScreen) {
      w.state.row = 1;
      w.state.column = 1;
    }
    blankFrom = 1;
  } else if (plan.kind == PlanKind::EraseBelow) {
    blankFrom = plan.erase.row + 1;
  }
  for (int row = blankFrom; row <= rows; ++row)
    w.shownBefore[static_cast<std::size_t>(row)] = kBlankRow.data();
  return blankFrom;
}

// How a row is drawn: from its first change (0: not at all) up to its last column, with the
// way on to the next place in mind.
struct RowPlan {
  int firstChange = 0;
  int lastColumn = 0;
  CellPosition next;
};
using RowPlans = std::array<RowPlan, kMaxScreenRows + 1>;

// From the last row up: each row's way on is to the next drawn row's first change (or the
// erase), after the last one to the cursor's place.
RowPlans PlanRows(const FrameInput& in, const FrameWriter& w, int drawnFrom, CellPosition erase) {
  RowPlans plans{};
  CellPosition next = in.cursorPlace;
  for (int row = in.view.extent.rows; row >= 1; --row) {
    RowPlan& plan = plans[static_cast<std::size_t>(row)];
    const bool eraseRow = row == erase.row;
    plan.lastColumn = eraseRow ? erase.column - 1 : in.view.extent.columns;
    const bool drawn = in.changed[static_cast<std::size_t>(row)] || row >= drawnFrom || eraseRow;
    plan.firstChange = drawn ? FirstChange(w, row, plan.lastColumn) : 0;
    if (eraseRow) next = erase;
    plan.next = next;
    if (plan.firstChange > 0) next = {row, plan.firstChange, false};
  }
  return plans;
}

// One way of bringing the terminal up to date; RenderFrame keeps the shortest.
void WritePlan(const FrameInput& in, Plan plan, std::size_t budget, PlanResult& result) {
  FrameWriter w = StartPlan(in, budget, result);
  const int drawnFrom = BeforeTheRows(w, plan);
  const CellPosition erase = plan.kind == PlanKind::EraseBelow ? plan.erase : CellPosition{};
  const RowPlans rows = PlanRows(in, w, drawnFrom, erase);
  for (int row = 1; row <= in.view.extent.rows; ++row) {
    if (w.out.size() >= w.budget) return;
    const RowPlan& r = rows[static_cast<std::size_t>(row)];
    if (r.firstChange > 0) DrawRow(w, row, r.firstChange, r.next, r.lastColumn);
    if (row == erase.row) {
      Reach(w, erase.row, erase.column);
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

// Reading order: row by row, then column by column.
bool NotAfter(CellPosition a, CellPosition b) {
  return a.row < b.row || (a.row == b.row && a.column <= b.column);
}

// The cells ESC[J could go out from: where the grid's blank tail starts, where the first thing
// to erase in it is, or where the cursor is to stand between the two (no move there and back).
// Only where there is something to erase.
int EraseBelowPoints(const FrameInput& in, std::array<CellPosition, 3>& points) {
  const CellPosition tail = BlankTailStart(in.view);
  if (tail.row > in.view.extent.rows) return 0;
  int rowsShown = 0;
  const CellPosition shown = FirstShownFrom(in, tail, rowsShown);
  if (rowsShown < 1) return 0;
  int count = 0;
  points[static_cast<std::size_t>(count++)] = tail;
  const bool shownIsTail = shown.row == tail.row && shown.column == tail.column;
  if (!shownIsTail && Takes(in.view.shown, plan::kEraseBelowShown)) {
    points[static_cast<std::size_t>(count++)] = shown;
  }
  const CellPosition place = in.cursorPlace;
  if (place.column <= in.view.extent.columns && NotAfter(tail, place) && NotAfter(place, shown) &&
      !(place.row == tail.row && place.column == tail.column) &&
      !(place.row == shown.row && place.column == shown.column)) {
    points[static_cast<std::size_t>(count++)] = {place.row, place.column, false};
  }
  return count;
}

// The fewest bytes the erase and a redraw can take: the erase and one per glyph to draw.
bool EraseFirstMayWin(const FrameInput& in, std::size_t best) {
  std::size_t least = ScreenErase(in.view.shown).size();
  for (int row = 1; row <= in.view.extent.rows; ++row) {
    for (int c = 1; c <= in.view.extent.columns; ++c) {
      if (GridCell(in.view, row, c) != kBlank && ++least >= best) return false;
    }
  }
  return least < best;
}

// What every plan of the frame starts from: the view, the cursor's place, the rows that changed
// since the last frame (every row when the record was forgotten or the view moved).
FrameInput InputFor(const TextScreen& screen, const ShownScreen& shown, bool forgotten) {
  const Extent extent = ExtentOf(screen, shown);
  const int viewTop = ViewTopFor(screen, shown);
  FrameInput in{{screen, shown, extent, viewTop}, CursorPlaceFor(screen, extent, viewTop), {}};
  const bool everyRow = forgotten || viewTop != shown.viewTop;
  for (int row = 1; row <= extent.rows; ++row) {
    in.changed[static_cast<std::size_t>(row)] =
        everyRow || RowChangedSince(screen, viewTop + row - 1, shown.drawnStamp);
  }
  return in;
}

// The plain diff, and each other plan that may be shorter.
PlanResult ShortestPlan(const FrameInput& in) {
  const ShownScreen& shown = in.view.shown;
  PlanResult best;
  WritePlan(in, {}, kUnreachable, best);
  PlanResult trial;
  const auto consider = [&](Plan plan) {
    trial.bytes.clear();
    WritePlan(in, plan, best.bytes.size(), trial);
    if (trial.bytes.size() < best.bytes.size()) std::swap(best, trial);
  };
  const bool scrolled =
      in.view.screen.scrollCount != shown.scrollCount || in.view.viewTop > shown.viewTop;
  if (scrolled && Takes(shown, plan::kReplayScrolls)) consider({PlanKind::ReplayScrolls, {}});
  // ESC[2J and ESC[J blank the terminal beside and below the grid too; where they blank in the
  // terminal's own colours, every blank would have to be painted again after them.
  if (!in.view.extent.CoversTerminal() || !shown.terminal.eraseInPen) return best;
  if (Takes(shown, plan::kEraseFirst) && EraseFirstMayWin(in, best.bytes.size())) {
    consider({PlanKind::EraseFirst, {}});
  }
  if (Takes(shown, plan::kEraseBelow) && RowsToErase(in) >= 1) {
    std::array<CellPosition, 3> points;
    const int count = EraseBelowPoints(in, points);
    for (int i = 0; i < count; ++i) {
      const CellPosition point = points[static_cast<std::size_t>(i)];
      // From the first cell it would erase the whole screen, into the scroll-back there.
      if (shown.terminal.drawsOnMainScreen && point.row == 1 && point.column == 1) continue;
      consider({PlanKind::EraseBelow, point});
    }
  }
  return best;
}

// After any plan the terminal shows the grid: the changed rows are recorded from it (the others
// show it already, whatever the plan erased and drew again), and the cursor as the plan left it.
void Record(const FrameInput& in, const PlanResult& best, ShownScreen& shown) {
  const TextScreen& screen = in.view.screen;
  for (int row = 1; row <= in.view.extent.rows; ++row) {
    if (!in.changed[static_cast<std::size_t>(row)]) continue;
    ScreenCell* recorded = RecordedRow(shown, row);
    const ScreenCell* grid = &CellAt(screen, in.view.viewTop + row - 1, 1);
    for (int c = 0; c < in.view.extent.columns; ++c)
      recorded[c] = RecordedForm(grid[c]);
  }
  shown.viewTop = in.view.viewTop;
  shown.scrollCount = screen.scrollCount;
  shown.drawnStamp = screen.cellStamp;
  shown.cursorRow = best.state.row;
  shown.cursorColumn = best.state.column;
  shown.cursor = best.cursor.cursor;
  shown.cursorKnown = best.cursor.known;
  shown.style = best.cursor.style;
  if (shown.style != CursorShape::Hidden) shown.styleChanged = true;
}

}  // namespace
}  // namespace frame

void RenderFrame(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  using namespace frame;
  const bool forgotten = !shown.valid;
  if (forgotten) PaintTakeOver(screen, shown, out, false);
  const FrameInput in = InputFor(screen, shown, forgotten);
  const PlanResult best = ShortestPlan(in);
  Record(in, best, shown);
  out += best.bytes;
}

void InvalidateShown(ShownScreen& shown, platform::ScreenSize size) {
  shown.size = frame::Sanitized(size);
  shown.valid = false;
}

}  // namespace lexdrill
