#include "console/screen_frame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/code_page.h"
#include "console/vt_sequences.h"

namespace lexdrill {
namespace {

// The pen colours right after ESC[0m: the terminal's own, which no cell attribute names.
constexpr int kDefaultColours = -1;

// A recorded cell that shows the terminal's default colours (scrolled in beside nothing): it
// equals no grid cell, so the next diff paints it.
constexpr ScreenCell kUnpainted{0x00, 0x00};
constexpr ScreenCell kBlank{0x20, kClearAttribute};

// ICH and DCH shift a row's cells by at most this many columns.
constexpr int kMaxShift = 8;

// The part of the grid that the terminal shows, and the terminal's own size.
struct Extent {
  int rows = 1;
  int columns = 1;
  int terminalRows = 1;
  int terminalColumns = 1;
  bool CoversTerminal() const { return rows == terminalRows && columns == terminalColumns; }
};

int GridRows(const TextScreen& screen) {
  return std::clamp(screen.geometry.rows, 1, kMaxScreenRows);
}
int GridColumns(const TextScreen& screen) {
  return std::clamp(screen.geometry.columns, 1, kMaxScreenColumns);
}

TerminalSize Sanitized(TerminalSize size) {
  return {std::max(size.rows, 1), std::max(size.columns, 1)};
}

Extent ExtentOf(const TextScreen& screen, const ShownScreen& shown) {
  return {std::min(GridRows(screen), shown.size.rows),
          std::min(GridColumns(screen), shown.size.columns), shown.size.rows, shown.size.columns};
}

// 00h shows the same blank as 20h; recording both as 20h keeps a NUL-for-blank swap from
// counting as a change.
ScreenCell ShownForm(ScreenCell cell) {
  if (GlyphOf(cell.character) == U' ') cell.character = 0x20;
  return cell;
}

bool IsBlank(ScreenCell shownForm) {
  return shownForm == kBlank;
}

ScreenCell& Recorded(ShownScreen& shown, int terminalRow, int column) {
  return shown.cells[static_cast<std::size_t>((terminalRow - 1) * kMaxScreenColumns + column - 1)];
}

void AppendGlyph(std::uint8_t byte, bool utf8, std::string& out) {
  if (utf8) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(GlyphOf(byte), bytes));
    return;
  }
  char c = AsciiFallback(byte);
  if (c < 0x20 || c > 0x7E) c = '?';  // a control byte would act instead of showing
  out.push_back(c);
}

std::string AttributeBytes(std::uint8_t attribute) {
  std::string s;
  vt::AppendAttribute(s, attribute);
  return s;
}

std::string CursorPositionBytes(int row, int column) {
  std::string s;
  vt::AppendCursorPosition(s, row, column);
  return s;
}

std::string CountedBytes(int count, char final) {
  std::string s;
  vt::AppendCounted(s, count, final);
  return s;
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

std::string HorizontalMove(int from, int to) {
  if (to == from) return {};
  if (to > from) return CountedBytes(to - from, 'C');
  std::string best(static_cast<std::size_t>(from - to), '\b');
  KeepShorter(best, CountedBytes(from - to, 'D'));
  std::string viaReturn = "\r";
  if (to != 1) viaReturn += CountedBytes(to - 1, 'C');
  KeepShorter(best, std::move(viaReturn));
  return best;
}

// A frame being written: the bytes so far, the record being kept up to date with them, and
// the colours last set (light grey on black between frames).
struct FrameWriter {
  const TextScreen& screen;
  ShownScreen& shown;
  std::string& out;
  Extent extent;
  int attribute = kPrintAttribute;

  ScreenCell Wanted(int terminalRow, int column) const {
    return ShownForm(CellAt(screen, shown.viewTop + terminalRow - 1, column));
  }
};

void SetAttribute(FrameWriter& w, std::uint8_t attribute) {
  if (w.attribute == attribute) return;
  w.out += AttributeBytes(attribute);
  w.attribute = attribute;
}

void ResetAttributes(FrameWriter& w) {
  w.out += vt::kResetAttributes;
  w.attribute = kDefaultColours;
}

// The shortest move from where the terminal's cursor is known to be. Rows are only gone down
// with LF above the terminal's last row, so LF never scrolls; and only from column 1 or after
// CR, since the tty may turn LF into CR LF (ONLCR) and the column after it is then 1 either way.
std::string MoveBytes(const ShownScreen& shown, int row, int column) {
  const bool known = shown.cursorRow > 0 && shown.cursorColumn > 0;
  if (known && shown.cursorRow == row && shown.cursorColumn == column) return {};
  std::string best = CursorPositionBytes(row, column);
  if (!known) return best;
  if (row == shown.cursorRow) {
    KeepShorter(best, HorizontalMove(shown.cursorColumn, column));
  } else if (row > shown.cursorRow) {
    std::string down = shown.cursorColumn == 1 ? "" : "\r";
    down.append(static_cast<std::size_t>(row - shown.cursorRow), '\n');
    down += HorizontalMove(1, column);
    KeepShorter(best, std::move(down));
  }
  return best;
}

void MoveTo(FrameWriter& w, int row, int column) {
  w.out += MoveBytes(w.shown, row, column);
  w.shown.cursorRow = row;
  w.shown.cursorColumn = column;
}

// Writes the glyph of a cell at the terminal's cursor, which stands at row, column. After the
// terminal's last column its cursor waits to wrap, and where it is then counts as unknown.
void PutGlyph(FrameWriter& w, int row, int column, ScreenCell cell) {
  SetAttribute(w, cell.attribute);
  AppendGlyph(cell.character, w.shown.utf8, w.out);
  Recorded(w.shown, row, column) = cell;
  if (column >= w.extent.terminalColumns) {
    w.shown.cursorRow = 0;
    w.shown.cursorColumn = 0;
  } else {
    w.shown.cursorColumn = column + 1;
  }
}

// The bytes that take the cursor to row, column; on the same row, rewriting the unchanged cells
// in between is taken when it costs fewer bytes than the move.
std::string BringBytes(const FrameWriter& w, int row, int column) {
  std::string move = MoveBytes(w.shown, row, column);
  const int from = w.shown.cursorColumn;
  if (w.shown.cursorRow != row || from <= 0 || from >= column) return move;
  std::string rewrite;
  for (int c = from; c < column; ++c) {
    const ScreenCell cell = Recorded(w.shown, row, c);
    if (cell.attribute != w.attribute) return move;
    AppendGlyph(cell.character, w.shown.utf8, rewrite);
    if (rewrite.size() >= move.size()) return move;
  }
  return rewrite;
}

void BringTo(FrameWriter& w, int row, int column) {
  w.out += BringBytes(w, row, column);
  w.shown.cursorRow = row;
  w.shown.cursorColumn = column;
}

// Blanks the changed cells first..last of a row whose grid cells from first to its end are all
// blank: EL where the row reaches the terminal's right edge, else ECH, or blanks written
// where they are shorter.
void EraseTail(FrameWriter& w, int row, int first, int last) {
  BringTo(w, row, first);
  SetAttribute(w, kClearAttribute);
  const int count = last - first + 1;
  std::string erase = CountedBytes(count, 'X');
  int erasedTo = last;
  if (w.extent.columns == w.extent.terminalColumns &&
      erase.size() >= vt::kEraseToRightEdge.size()) {
    erase = vt::kEraseToRightEdge;
    erasedTo = w.extent.columns;
  }
  if (static_cast<std::size_t>(count) < erase.size()) {
    for (int c = first; c <= last; ++c) {
      PutGlyph(w, row, c, kBlank);
    }
    return;
  }
  w.out += erase;
  for (int c = first; c <= erasedTo; ++c) {
    Recorded(w.shown, row, c) = kBlank;
  }
}

// The first column where the grid row differs from the record; 0 when it does not.
int FirstChange(const FrameWriter& w, int row) {
  for (int c = 1; c <= w.extent.columns; ++c) {
    if (w.Wanted(row, c) != Recorded(w.shown, row, c)) return c;
  }
  return 0;
}

// The plain diff of a row: the changed cells written, a blank tail erased.
void DiffRow(FrameWriter& w, int row) {
  const int columns = w.extent.columns;
  int firstChange = 0;
  int lastChange = 0;
  int tailStart = 1;  // the grid row is blank from here to its end
  for (int c = 1; c <= columns; ++c) {
    const ScreenCell wanted = w.Wanted(row, c);
    if (!IsBlank(wanted)) tailStart = c + 1;
    if (wanted != Recorded(w.shown, row, c)) {
      if (firstChange == 0) firstChange = c;
      lastChange = c;
    }
  }
  if (firstChange == 0) return;
  for (int c = firstChange; c <= lastChange && c < tailStart; ++c) {
    const ScreenCell wanted = w.Wanted(row, c);
    if (wanted == Recorded(w.shown, row, c)) continue;
    BringTo(w, row, c);
    PutGlyph(w, row, c, wanted);
  }
  if (lastChange < tailStart) return;
  int eraseFrom = std::max(firstChange, tailStart);
  while (w.Wanted(row, eraseFrom) == Recorded(w.shown, row, eraseFrom))
    ++eraseFrom;
  EraseTail(w, row, eraseFrom, lastChange);
}

// Whether, from column on, the grid row is the recorded row shifted right by count cells (that
// many inserted at column) or left (that many deleted there).
bool ShiftMatches(const FrameWriter& w, int row, int column, int count, bool insert) {
  const int last = w.extent.columns;
  if (column + count > last) return false;
  for (int c = column; c + count <= last; ++c) {
    const bool same = insert ? w.Wanted(row, c + count) == Recorded(w.shown, row, c)
                             : w.Wanted(row, c) == Recorded(w.shown, row, c + count);
    if (!same) return false;
  }
  return true;
}

// ICH or DCH at row, column. The terminal shifts the rest of its line, blanks the cells left
// vacated in the current colours (light grey on black here) and leaves the cursor where it is.
void ShiftRow(FrameWriter& w, int row, int column, int count, bool insert) {
  BringTo(w, row, column);
  SetAttribute(w, kClearAttribute);
  w.out += CountedBytes(count, insert ? '@' : 'P');
  const int last = w.extent.columns;
  if (insert) {
    for (int c = last; c >= column; --c) {
      Recorded(w.shown, row, c) = c - count >= column ? Recorded(w.shown, row, c - count) : kBlank;
    }
  } else {
    for (int c = column; c <= last; ++c) {
      Recorded(w.shown, row, c) = c + count <= last ? Recorded(w.shown, row, c + count) : kBlank;
    }
  }
}

// Where the cursor has to go after a row is drawn; row 0 when nowhere.
struct Stop {
  int row = 0;
  int column = 0;
};

// What a plan for one row changes: the row's record, the cursor and the pen.
struct RowState {
  std::array<ScreenCell, kMaxScreenColumns> cells{};
  int cursorRow = 0;
  int cursorColumn = 0;
  int attribute = kPrintAttribute;
};

RowState SaveRow(const FrameWriter& w, int row) {
  RowState state;
  for (int c = 1; c <= w.extent.columns; ++c) {
    state.cells[static_cast<std::size_t>(c - 1)] = Recorded(w.shown, row, c);
  }
  state.cursorRow = w.shown.cursorRow;
  state.cursorColumn = w.shown.cursorColumn;
  state.attribute = w.attribute;
  return state;
}

void RestoreRow(FrameWriter& w, int row, const RowState& state) {
  for (int c = 1; c <= w.extent.columns; ++c) {
    Recorded(w.shown, row, c) = state.cells[static_cast<std::size_t>(c - 1)];
  }
  w.shown.cursorRow = state.cursorRow;
  w.shown.cursorColumn = state.cursorColumn;
  w.attribute = state.attribute;
}

// Brings a changed row up to date with the shortest of its plans, counting the way on to the
// next stop: the plain diff, or, where the row from its first change is the shown one shifted,
// ICH or DCH first. They act on the terminal's whole line, so only where the grid row is all
// of it.
void DrawRow(FrameWriter& w, int row, int firstChange, Stop next) {
  if (firstChange == 0) return;
  if (GridColumns(w.screen) != w.extent.terminalColumns) {
    DiffRow(w, row);
    return;
  }
  const RowState start = SaveRow(w, row);
  std::optional<std::size_t> bestCost;
  std::string bestBytes;
  RowState bestState;
  const auto consider = [&](const auto& plan) {
    std::string bytes;
    FrameWriter trial{w.screen, w.shown, bytes, w.extent, w.attribute};
    plan(trial);
    std::size_t cost = bytes.size();
    if (next.row > 0) cost += BringBytes(trial, next.row, next.column).size();
    if (!bestCost || cost < *bestCost) {
      bestCost = cost;
      bestBytes = std::move(bytes);
      bestState = SaveRow(trial, row);
    }
    RestoreRow(w, row, start);
  };
  consider([&](FrameWriter& t) { DiffRow(t, row); });
  // A character put in beside an equal one, or taken out of a run of them, shifts the row from
  // any cell of the run: the shift may start up to its count of columns before the first change.
  for (int count = 1; count <= kMaxShift; ++count) {
    for (int column = std::max(firstChange - count, 1); column <= firstChange; ++column) {
      for (const bool insert : {true, false}) {
        if (!ShiftMatches(w, row, column, count, insert)) continue;
        consider([&](FrameWriter& t) {
          ShiftRow(t, row, column, count, insert);
          DiffRow(t, row);
        });
      }
    }
  }
  w.out += bestBytes;
  RestoreRow(w, row, bestState);
}

// Scrolls terminal rows top..bottom up by count rows, as the text window scrolled, and the
// record with them. DECSTBM homes the cursor, so the bottom row is addressed after it. Lines
// scrolled in take the pen's colours: beside a grid narrower than the terminal they must be
// the terminal's own, and the grid part of them is painted again by the diff.
void ScrollUp(FrameWriter& w, int top, int bottom, int count) {
  const bool wholeScreen = top == 1 && bottom == w.extent.terminalRows;
  const bool besideGrid = w.extent.columns < w.extent.terminalColumns;
  if (besideGrid) {
    ResetAttributes(w);
  } else {
    SetAttribute(w, kClearAttribute);
  }
  if (!wholeScreen) {
    vt::AppendScrollRegion(w.out, top, bottom);
    w.shown.cursorRow = 1;
    w.shown.cursorColumn = 1;
  }
  MoveTo(w, bottom, 1);
  w.out.append(static_cast<std::size_t>(count), '\n');
  if (!wholeScreen) {
    w.out += vt::kResetScrollRegion;
    w.shown.cursorRow = 1;
    w.shown.cursorColumn = 1;
  }
  const ScreenCell scrolledIn = besideGrid ? kUnpainted : kBlank;
  for (int row = top; row <= bottom; ++row) {
    for (int c = 1; c <= w.extent.columns; ++c) {
      Recorded(w.shown, row, c) =
          row + count <= bottom ? Recorded(w.shown, row + count, c) : scrolledIn;
    }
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

void RecordBlank(ShownScreen& shown) {
  shown.cells.fill(kBlank);
}

// Blanks the whole visible area, then paints the grid's part of it light grey on black.
void PaintTakeOver(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  const Extent extent = ExtentOf(screen, shown);
  if (extent.CoversTerminal()) {
    // All of the terminal is the grid's: one erase, in its colours.
    vt::AppendAttribute(out, kClearAttribute);
    out += vt::kHome;
    out += vt::kEraseScreen;
    shown.cursorRow = 1;
  } else {
    out += vt::kResetAttributes;
    out += vt::kHome;
    out += vt::kEraseScreen;
    vt::AppendAttribute(out, kClearAttribute);
    for (int row = 1; row <= extent.rows; ++row) {
      if (row > 1) out += '\n';
      vt::AppendCounted(out, extent.columns, 'X');
    }
    shown.cursorRow = extent.rows;
  }
  shown.cursorColumn = 1;
  RecordBlank(shown);
  shown.cursorKnown = false;
  shown.cursor = CursorShape::Hidden;
  shown.style = CursorShape::Hidden;
  shown.scrollCount = screen.scrollCount;
  shown.valid = true;
}

// Where the terminal's cursor is to be shown; row 0 when it is hidden. A cursor in PendingWrap
// stands on the last column of its row.
Stop CursorStop(const FrameWriter& w) {
  if (w.screen.hardwareCursor == CursorShape::Hidden) return {};
  const int row = std::clamp(w.screen.cursorRow, 1, GridRows(w.screen)) - w.shown.viewTop + 1;
  const int column = std::clamp(w.screen.cursorColumn, 1, GridColumns(w.screen));
  return {std::clamp(row, 1, w.extent.terminalRows), std::min(column, w.extent.terminalColumns)};
}

void PlaceCursor(FrameWriter& w) {
  const CursorShape wanted = w.screen.hardwareCursor;
  if (wanted == CursorShape::Hidden) {
    if (!w.shown.cursorKnown || w.shown.cursor != CursorShape::Hidden) w.out += vt::kHideCursor;
  } else {
    // Rewriting unchanged cells is often shorter than the move: a typed blank costs one byte.
    const Stop stop = CursorStop(w);
    BringTo(w, stop.row, stop.column);
    if (w.shown.style != wanted) {
      w.out += vt::CursorShapeBytes(w.shown.dialect, wanted);
      w.shown.style = wanted;
    }
    if (!w.shown.cursorKnown || w.shown.cursor == CursorShape::Hidden) w.out += vt::kShowCursor;
  }
  w.shown.cursor = wanted;
  w.shown.cursorKnown = true;
}

enum class Plan : std::uint8_t { Diff, ReplayScrolls, EraseFirst };

// One way of bringing the terminal up to date; RenderFrame keeps the shortest.
void WriteFrame(const TextScreen& screen, ShownScreen& shown, Plan plan, std::string& out) {
  FrameWriter w{screen, shown, out, ExtentOf(screen, shown)};
  const int viewTop = ViewTopFor(screen, shown);
  if (plan == Plan::ReplayScrolls) {
    // The view moving down is the terminal's whole screen scrolling up.
    const int viewShift = viewTop - shown.viewTop;
    if (viewShift > 0 && viewShift < w.extent.rows) ScrollUp(w, 1, w.extent.rows, viewShift);
    shown.viewTop = viewTop;
    const int top = std::max(screen.windowTop, viewTop) - viewTop + 1;
    const int bottom = std::min(screen.windowBottom, viewTop + w.extent.rows - 1) - viewTop + 1;
    const std::uint32_t scrolls = screen.scrollCount - shown.scrollCount;
    if (scrolls > 0 && top < bottom && scrolls < static_cast<std::uint32_t>(bottom - top + 1)) {
      ScrollUp(w, top, bottom, static_cast<int>(scrolls));
    }
  }
  shown.viewTop = viewTop;
  shown.scrollCount = screen.scrollCount;
  if (plan == Plan::EraseFirst) {
    SetAttribute(w, kClearAttribute);
    out += vt::kEraseScreen;
    RecordBlank(shown);
  }
  // Each row's plan is chosen with the way on to the next stop in mind: the next changed row's
  // first change, or after the last one the cursor's place.
  std::array<int, kMaxScreenRows + 1> firstChange{};
  std::array<Stop, kMaxScreenRows + 1> nextStop{};
  Stop next = CursorStop(w);
  for (int row = w.extent.rows; row >= 1; --row) {
    const auto at = static_cast<std::size_t>(row);
    firstChange[at] = FirstChange(w, row);
    nextStop[at] = next;
    if (firstChange[at] > 0) next = {row, firstChange[at]};
  }
  for (int row = 1; row <= w.extent.rows; ++row) {
    const auto at = static_cast<std::size_t>(row);
    DrawRow(w, row, firstChange[at], nextStop[at]);
  }
  SetAttribute(w, kPrintAttribute);
  PlaceCursor(w);
}

}  // namespace

void TakeOverTerminal(const TextScreen& screen, ShownScreen& shown, TerminalSize size, bool utf8,
                      std::string& out) {
  shown.size = Sanitized(size);
  shown.utf8 = utf8;
  shown.viewTop = 1;
  PaintTakeOver(screen, shown, out);
}

void RenderFrame(const TextScreen& screen, ShownScreen& shown, std::string& out) {
  if (!shown.valid) PaintTakeOver(screen, shown, out);
  const Extent extent = ExtentOf(screen, shown);
  const bool scrolled =
      screen.scrollCount != shown.scrollCount || ViewTopFor(screen, shown) > shown.viewTop;

  std::optional<ShownScreen> best;
  std::string bestBytes;
  for (const Plan plan : {Plan::Diff, Plan::ReplayScrolls, Plan::EraseFirst}) {
    if (plan == Plan::ReplayScrolls && !scrolled) continue;
    // ESC[2J would blank the terminal beside and below the grid too.
    if (plan == Plan::EraseFirst && !extent.CoversTerminal()) continue;
    ShownScreen trial = shown;
    std::string bytes;
    WriteFrame(screen, trial, plan, bytes);
    if (!best || bytes.size() < bestBytes.size()) {
      best = trial;
      bestBytes = std::move(bytes);
    }
  }
  shown = *best;
  out += bestBytes;
}

void InvalidateShown(ShownScreen& shown, TerminalSize size) {
  shown.size = Sanitized(size);
  shown.valid = false;
}

void AppendHandBack(const TextScreen& screen, const ShownScreen& shown, HandBackForm form,
                    std::string& out) {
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
    out += MoveBytes(shown, row, column);
  } else {
    vt::AppendCursorPosition(out, row, column);
  }
  out += vt::CursorShapeBytes(shown.dialect, CursorShape::Hidden);
  out += vt::kShowCursor;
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
