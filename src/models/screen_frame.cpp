#include "models/screen_frame.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "models/code_page.h"
#include "models/vt_sequences.h"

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
// The take-over's tab stops: columns 9, 17, 25, ...
constexpr int kTabWidth = 8;

constexpr std::size_t kNowhere = std::string::npos;
constexpr std::size_t kUnreachable = std::numeric_limits<std::size_t>::max() / 2;

using RowCells = std::array<ScreenCell, kMaxScreenColumns>;

const RowCells kBlankRow = [] {
  RowCells row;
  row.fill(kBlank);
  return row;
}();
const RowCells kUnpaintedRow = [] {
  RowCells row;
  row.fill(kUnpainted);
  return row;
}();

// The bytes whose glyph is a blank (00h beside 20h).
const std::array<bool, 256> kShowsBlank = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = GlyphOf(static_cast<std::uint8_t>(b)) == U' ';
  return table;
}();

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

platform::ScreenSize Sanitized(platform::ScreenSize size) {
  return {std::max(size.rows, 1), std::max(size.columns, 1)};
}

Extent ExtentOf(const TextScreen& screen, const ShownScreen& shown) {
  return {std::min(GridRows(screen), shown.size.rows),
          std::min(GridColumns(screen), shown.size.columns), shown.size.rows, shown.size.columns};
}

// Every blank is recorded as 20h, so that a NUL-for-blank swap does not count as a change.
ScreenCell ShownForm(ScreenCell cell) {
  if (kShowsBlank[cell.character]) cell.character = 0x20;
  return cell;
}

ScreenCell* RecordedRow(ShownScreen& shown, int terminalRow) {
  return &shown.cells[static_cast<std::size_t>((terminalRow - 1) * kMaxScreenColumns)];
}
const ScreenCell* RecordedRow(const ShownScreen& shown, int terminalRow) {
  return &shown.cells[static_cast<std::size_t>((terminalRow - 1) * kMaxScreenColumns)];
}

// The bytes of a cell's glyph: UTF-8, or the printable ASCII that stands for it.
std::size_t GlyphBytes(std::uint8_t byte, bool utf8, char bytes[4]) {
  if (utf8) {
    if (byte >= 0x20 && byte < 0x7F) {
      bytes[0] = static_cast<char>(byte);
      return 1;
    }
    return EncodeUtf8(GlyphOf(byte), bytes);
  }
  char c = AsciiFallback(byte);
  if (c < 0x20 || c > 0x7E) c = '?';  // a control byte would act instead of showing
  bytes[0] = c;
  return 1;
}

void AppendGlyph(std::uint8_t byte, bool utf8, std::string& out) {
  char bytes[4];
  out.append(bytes, GlyphBytes(byte, utf8, bytes));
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

// The bytes of a sequence with one count, as one of vt's Append functions makes them.
std::string SequenceBytes(void (*append)(std::string&, int), int count) {
  std::string s;
  append(s, count);
  return s;
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Where a row's drawing starts, or where the cursor is shown at the end; row 0 when nowhere.
struct Stop {
  int row = 0;
  int column = 0;
  bool cursor = false;  // the cursor's place at the end of the frame
};

// What the frame's bytes so far have done to the terminal, as far as the frame knows.
struct TerminalState {
  int row = 0;     // the cursor, 1-based; 0 when not known
  int column = 0;  // terminal columns + 1: after a glyph in the last column, waiting to wrap
  int attribute = kPrintAttribute;  // the pen; kDefaultColours after ESC[0m
  // The tty's own count of the column, 0-based, by which a tty that expands tabs into blanks
  // expands them: every printable byte passed counts one, an escape sequence's too. -1 when
  // not known (at the start of every frame).
  int ttyColumn = -1;
  std::size_t lastReturn = kNowhere;  // where the count was last set to 0 (CR, returning LF)
  // Where the cursor last stood at its place for the end of the frame: DECSC there and DECRC
  // at the end come back to it. The pen is what DECRC would set again.
  std::size_t savePoint = kNowhere;
  int savedAttribute = kPrintAttribute;
  bool saveBlocked = false;  // a tab after the save point counts on a return before it
  int tabbableMoves = 0;     // forward moves onto a tab stop made with CUF
};

// A frame being written: the grid, the record of the terminal before the frame, and the state
// the bytes so far leave the terminal in. Each plan writes its own; the record itself is only
// brought up to date once the frame is chosen.
struct FrameWriter {
  const TextScreen& screen;
  const ShownScreen& shown;
  Extent extent;
  int viewTop = 1;
  Stop cursorStop;
  std::string& out;
  TerminalState state;
  // What each terminal row shows before it is drawn: its recorded cells, those of a row below
  // that a replayed scroll brought up, or blanks after an erase.
  std::array<const ScreenCell*, kMaxScreenRows + 1> source{};
  int drawing = 0;  // the terminal row being drawn; 0 between rows
  RowCells row{};   // that row as the terminal shows it so far
  // A plan that has written this much is no shorter than one known already and stops short.
  std::size_t budget = kUnreachable;
};

ScreenCell Wanted(const FrameWriter& w, int terminalRow, int column) {
  const int gridRow = w.viewTop + terminalRow - 1;
  return ShownForm(
      w.screen
          .cells[static_cast<std::size_t>((gridRow - 1) * w.screen.geometry.columns + column - 1)]);
}

// What the terminal shows at a cell of a row drawn already, or of the row being drawn.
ScreenCell TerminalCell(const FrameWriter& w, int terminalRow, int column) {
  if (terminalRow == w.drawing) return w.row[static_cast<std::size_t>(column - 1)];
  return Wanted(w, terminalRow, column);
}

bool Known(const TerminalState& s) {
  return s.row > 0 && s.column > 0;
}
bool WaitingToWrap(const FrameWriter& w, const TerminalState& s) {
  return s.row > 0 && s.column == w.extent.terminalColumns + 1;
}
// The tty's count agrees with the terminal's column.
bool InStep(const TerminalState& s) {
  return s.ttyColumn >= 0 && s.ttyColumn == s.column - 1;
}

// Appends bytes, keeping the tty's count of the column as the tty keeps it.
void Emit(FrameWriter& w, std::string_view bytes) {
  TerminalState& s = w.state;
  std::size_t at = w.out.size();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || (byte == '\n' && w.shown.lineFeedReturns)) {
      s.ttyColumn = 0;
      s.lastReturn = at;
    } else if (byte == '\t') {
      if (s.savePoint != kNowhere && (s.lastReturn == kNowhere || s.lastReturn < s.savePoint)) {
        s.saveBlocked = true;
      }
      if (s.ttyColumn >= 0) s.ttyColumn += kTabWidth - s.ttyColumn % kTabWidth;
    } else if (byte == '\b') {
      if (s.ttyColumn > 0) --s.ttyColumn;
    } else if (byte >= 0x80) {
      s.ttyColumn = -1;  // counted by lead bytes or by every byte, as the tty's IUTF8 says
    } else if (byte >= 0x20 && byte != 0x7F && s.ttyColumn >= 0) {
      ++s.ttyColumn;
    }
    ++at;
  }
  w.out += bytes;
}

// Notes a save point when the cursor stands where the frame will show it.
void NoteStop(FrameWriter& w) {
  TerminalState& s = w.state;
  if (w.cursorStop.row == 0 || s.row != w.cursorStop.row || s.column != w.cursorStop.column) {
    return;
  }
  s.savePoint = w.out.size();
  s.savedAttribute = s.attribute;
  s.saveBlocked = false;
}

void SetAttribute(FrameWriter& w, std::uint8_t attribute) {
  if (w.state.attribute == attribute) return;
  Emit(w, AttributeBytes(attribute));
  w.state.attribute = attribute;
}

void ResetAttributes(FrameWriter& w) {
  Emit(w, vt::kResetAttributes);
  w.state.attribute = kDefaultColours;
}

std::size_t AttributeCost(int from, std::uint8_t to) {
  return from == to ? 0 : AttributeBytes(to).size();
}

// Whether HT takes the cursor from `from` to `to` on a row: the take-over set the stops, `to`
// is one, and the cells passed over are blanks in the pen's colours, so that a tty that
// expands tabs into blanks writes what is there already; its count must then agree.
bool TabsReach(const FrameWriter& w, const TerminalState& s, int row, int from, int to,
               bool inStep) {
  if (!w.shown.tabStopsSet || !inStep || (to - 1) % kTabWidth != 0) return false;
  if (to > w.extent.columns || s.attribute != kClearAttribute) return false;
  for (int c = from; c < to; ++c) {
    if (Wanted(w, row, c) != kBlank) return false;
  }
  return true;
}

// The shortest move along a row from a column to another (neither one waiting to wrap).
std::string Horizontal(const FrameWriter& w, const TerminalState& s, int row, int from, int to,
                       bool inStep) {
  if (to == from) return {};
  if (to > from) {
    std::string best = SequenceBytes(vt::AppendCursorForward, to - from);
    if (TabsReach(w, s, row, from, to, inStep)) {
      const int tabs = (to - 1) / kTabWidth - (from - 1) / kTabWidth;
      KeepShorter(best, std::string(static_cast<std::size_t>(tabs), '\t'));
    }
    return best;
  }
  std::string best = SequenceBytes(vt::AppendCursorBack, from - to);
  KeepShorter(best, std::string(static_cast<std::size_t>(from - to), '\b'));
  KeepShorter(best, SequenceBytes(vt::AppendCursorToColumn, to));
  KeepShorter(best, "\r" + Horizontal(w, s, row, 1, to, true));
  return best;
}

// The shortest move from where the terminal's cursor is known to be. LF goes down only within
// the terminal, so it never scrolls, and only where it lands on column 1 whether the tty adds
// a CR or not: from column 1 or after CR, or anywhere when the tty is known to add it. A cursor
// waiting to wrap moves only by CR or CUP, which end the wait alike on every terminal.
std::string MoveBytes(const FrameWriter& w, const TerminalState& s, int row, int column) {
  if (!Known(s)) return CursorPositionBytes(row, column);
  const bool waiting = WaitingToWrap(w, s);
  if (!waiting && s.row == row && s.column == column) return {};
  std::string best = CursorPositionBytes(row, column);
  if (row == s.row) {
    KeepShorter(best, waiting ? "\r" + Horizontal(w, s, row, 1, column, true)
                              : Horizontal(w, s, row, s.column, column, InStep(s)));
  } else if (row > s.row) {
    const bool startsRow = w.shown.lineFeedReturns || (!waiting && s.column == 1);
    std::string down = startsRow ? "" : "\r";
    down.append(static_cast<std::size_t>(row - s.row), '\n');
    down += Horizontal(w, s, row, 1, column, w.shown.lineFeedReturns || !startsRow || InStep(s));
    KeepShorter(best, std::move(down));
    if (!waiting) {
      KeepShorter(best, SequenceBytes(vt::AppendCursorDown, row - s.row) +
                            Horizontal(w, s, row, s.column, column, false));
    }
  } else {
    const std::string up = SequenceBytes(vt::AppendCursorUp, s.row - row);
    KeepShorter(best, waiting ? "\r" + up + Horizontal(w, s, row, 1, column, false)
                              : up + Horizontal(w, s, row, s.column, column, false));
  }
  return best;
}

// The bytes that take the cursor to row, column. Writing again the cells on the way is taken
// when it is shorter: up to the column on the same row, or to the end of the row above, after
// which a glyph to come goes to column 1 by itself (autowrap, within the terminal); `wraps`
// then says that the cursor is left waiting to wrap.
std::string BringBytes(const FrameWriter& w, const TerminalState& s, int row, int column,
                       bool forGlyph, bool* wraps = nullptr) {
  const bool wrapsThere = forGlyph && column == 1 && row == s.row + 1 &&
                          row <= w.extent.terminalRows &&
                          w.extent.columns == w.extent.terminalColumns;
  const bool waiting = WaitingToWrap(w, s);
  if (wraps != nullptr) *wraps = waiting && wrapsThere;
  if (waiting && wrapsThere) return {};
  std::string move = MoveBytes(w, s, row, column);
  if (move.empty() || !Known(s) || waiting) return move;
  int last = 0;
  if (s.row == row && s.column < column) {
    last = column - 1;
  } else if (wrapsThere) {
    last = w.extent.columns;
  } else {
    return move;
  }
  std::string rewrite;
  for (int c = s.column; c <= last; ++c) {
    const ScreenCell cell = TerminalCell(w, s.row, c);
    if (cell.attribute != s.attribute) return move;
    AppendGlyph(cell.character, w.shown.utf8, rewrite);
    if (rewrite.size() >= move.size()) return move;
  }
  if (wraps != nullptr) *wraps = wrapsThere;
  return rewrite;
}

void BringTo(FrameWriter& w, int row, int column, bool forGlyph) {
  TerminalState& s = w.state;
  bool wraps = false;
  const std::string bytes = BringBytes(w, s, row, column, forGlyph, &wraps);
  if (w.shown.tabStopsSet && s.row == row && Known(s) && !WaitingToWrap(w, s) &&
      column > s.column && (column - 1) % kTabWidth == 0 && !bytes.empty() && bytes[0] == '\x1b') {
    ++s.tabbableMoves;
  }
  Emit(w, bytes);
  if (wraps) {
    // The glyph to come goes to row, column by itself.
    s.column = w.extent.terminalColumns + 1;
    return;
  }
  s.row = row;
  s.column = column;
  NoteStop(w);
}

// Writes the glyph of a cell at the terminal's cursor, which stands at row, column, or waits to
// wrap there. After the terminal's last column the cursor waits to wrap.
void PutGlyph(FrameWriter& w, int row, int column, ScreenCell cell) {
  SetAttribute(w, cell.attribute);
  char bytes[4];
  Emit(w, {bytes, GlyphBytes(cell.character, w.shown.utf8, bytes)});
  if (row == w.drawing) w.row[static_cast<std::size_t>(column - 1)] = cell;
  w.state.row = row;
  w.state.column = column + 1;
  NoteStop(w);
}

// Blanks the changed cells first..last of a row whose grid cells from first to its end are all
// blank: EL where the row reaches the terminal's right edge, else ECH, or blanks written
// where they are shorter.
void EraseTail(FrameWriter& w, int row, int first, int last) {
  BringTo(w, row, first, false);
  SetAttribute(w, kClearAttribute);
  const int count = last - first + 1;
  std::string erase = SequenceBytes(vt::AppendEraseCharacters, count);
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
  Emit(w, erase);
  std::fill(w.row.begin() + first - 1, w.row.begin() + erasedTo, kBlank);
}

// The first column up to `last` where the grid row differs from what the terminal shows
// before it is drawn; 0 when it does not.
int FirstChange(const FrameWriter& w, int row, int last) {
  const ScreenCell* shown = w.source[static_cast<std::size_t>(row)];
  for (int c = 1; c <= last; ++c) {
    if (Wanted(w, row, c) != shown[c - 1]) return c;
  }
  return 0;
}

// The plain diff of the row being drawn, up to column `last`: the changed cells written, a
// blank tail erased.
void DiffRow(FrameWriter& w, int row, int last) {
  int firstChange = 0;
  int lastChange = 0;
  int tailStart = 1;  // the grid row is blank from here to `last`
  for (int c = 1; c <= last; ++c) {
    const ScreenCell wanted = Wanted(w, row, c);
    if (wanted != kBlank) tailStart = c + 1;
    if (wanted != w.row[static_cast<std::size_t>(c - 1)]) {
      if (firstChange == 0) firstChange = c;
      lastChange = c;
    }
  }
  if (firstChange == 0) return;
  for (int c = firstChange; c <= lastChange && c < tailStart; ++c) {
    if (w.out.size() >= w.budget) return;
    const ScreenCell wanted = Wanted(w, row, c);
    if (wanted == w.row[static_cast<std::size_t>(c - 1)]) continue;
    if (w.state.row != row || w.state.column != c) BringTo(w, row, c, true);
    PutGlyph(w, row, c, wanted);
  }
  if (lastChange < tailStart) return;
  int eraseFrom = std::max(firstChange, tailStart);
  while (Wanted(w, row, eraseFrom) == w.row[static_cast<std::size_t>(eraseFrom - 1)])
    ++eraseFrom;
  EraseTail(w, row, eraseFrom, lastChange);
}

// Whether, from column on, the grid row is the row being drawn shifted right by count cells
// (that many inserted at column) or left (that many deleted there).
bool ShiftMatches(const FrameWriter& w, int row, int column, int count, bool insert) {
  const int last = w.extent.columns;
  if (column + count > last) return false;
  for (int c = column; c + count <= last; ++c) {
    const bool same = insert ? Wanted(w, row, c + count) == w.row[static_cast<std::size_t>(c - 1)]
                             : Wanted(w, row, c) == w.row[static_cast<std::size_t>(c + count - 1)];
    if (!same) return false;
  }
  return true;
}

// ICH or DCH at row, column. The terminal shifts the rest of its line, blanks the cells left
// vacated in the current colours (light grey on black here) and leaves the cursor where it is.
void ShiftRow(FrameWriter& w, int row, int column, int count, bool insert) {
  BringTo(w, row, column, false);
  SetAttribute(w, kClearAttribute);
  Emit(w, SequenceBytes(insert ? vt::AppendInsertCharacters : vt::AppendDeleteCharacters, count));
  const auto at = w.row.begin() + column - 1;
  const auto end = w.row.begin() + w.extent.columns;
  if (insert) {
    std::copy_backward(at, end - count, end);
    std::fill(at, at + count, kBlank);
  } else {
    std::copy(at + count, end, at);
    std::fill(end - count, end, kBlank);
  }
}

// The row drawn from a CR: after it the tty's count agrees with the terminal, so tabs may go.
void StartRowInStep(FrameWriter& w, int row) {
  TerminalState& s = w.state;
  Emit(w, MoveBytes(w, s, row, 1));
  if (s.ttyColumn != 0) Emit(w, "\r");
  s.row = row;
  s.column = 1;
  NoteStop(w);
}

// Terminals differ in which sequences end a wait to wrap (erasing, modes, the cursor's
// style): after any but SGR the cursor's place counts as unknown. `from` is where the
// sequences began in the frame's bytes.
void ForgetWaitAfterSequences(FrameWriter& w, std::size_t from) {
  if (!WaitingToWrap(w, w.state)) return;
  const std::string_view bytes = w.out;
  for (std::size_t at = bytes.find('\x1b', from); at != std::string_view::npos;
       at = bytes.find('\x1b', at + 1)) {
    if (!vt::IsAttributeSequence(bytes.substr(at))) {
      w.state.row = 0;
      w.state.column = 0;
      return;
    }
  }
}

bool AtCursorStop(const FrameWriter& w, const TerminalState& s) {
  const Stop stop = w.cursorStop;
  if (s.row != stop.row) return false;
  // A cursor waiting to wrap shows on the last column.
  return s.column == stop.column ||
         (WaitingToWrap(w, s) && stop.column == w.extent.terminalColumns);
}

// What it costs from here to show the cursor at its place with the pen for between frames:
// a move, or DECRC back to the save point (and DECSC put in there).
struct CursorWay {
  std::size_t move = 0;
  std::size_t restore = kUnreachable;
};

CursorWay CursorWayCost(const FrameWriter& w) {
  const TerminalState& s = w.state;
  CursorWay way;
  way.move = AttributeCost(s.attribute, kPrintAttribute);
  if (AtCursorStop(w, s)) return way;
  TerminalState printing = s;
  printing.attribute = kPrintAttribute;
  way.move += BringBytes(w, printing, w.cursorStop.row, w.cursorStop.column, false).size();
  if (s.savePoint != kNowhere && !s.saveBlocked) {
    way.restore = vt::kSaveCursor.size() + vt::kRestoreCursor.size() +
                  AttributeCost(s.savedAttribute, kPrintAttribute);
  }
  return way;
}

std::size_t WayOnCost(const FrameWriter& w, Stop next) {
  if (next.row == 0) return 0;
  if (next.cursor) {
    const CursorWay way = CursorWayCost(w);
    return std::min(way.move, way.restore);
  }
  return BringBytes(w, w.state, next.row, next.column, false).size();
}

// Brings a changed row up to date with the shortest of its plans, counting the way on to the
// next stop: the plain diff; where the row from its first change is the shown one shifted,
// ICH or DCH first (they act on the terminal's whole line, so only where the grid row is all
// of it); and where the diff moved forward onto tab stops, the row started from a CR so that
// tabs can make those moves. `last` limits the diff to the row's first columns (the rest is
// about to be erased).
void DrawRow(FrameWriter& w, int row, int firstChange, Stop next, int last) {
  if (firstChange == 0) return;
  const int columns = w.extent.columns;
  const ScreenCell* shown = w.source[static_cast<std::size_t>(row)];
  std::copy(shown, shown + columns, w.row.begin());
  w.drawing = row;
  if (last < columns || GridColumns(w.screen) != w.extent.terminalColumns) {
    DiffRow(w, row, last);
    w.drawing = 0;
    return;
  }
  const TerminalState start = w.state;
  const RowCells startRow = w.row;
  const std::size_t mark = w.out.size();
  const std::size_t budget = w.budget;
  std::size_t bestCost = kUnreachable;
  std::string bestBytes;
  TerminalState bestState;
  // Each plan after the first stops short once it is as long as the best so far.
  const auto consider = [&](const auto& plan) {
    if (bestCost != kUnreachable) w.budget = std::min(budget, mark + bestCost);
    plan();
    const std::size_t cost = w.out.size() - mark + WayOnCost(w, next);
    if (cost < bestCost) {
      bestCost = cost;
      bestBytes.assign(w.out, mark);
      bestState = w.state;
    }
    w.out.resize(mark);
    w.state = start;
    w.row = startRow;
  };
  // A character put in beside an equal one, or taken out of a run of them, shifts the row from
  // any cell of the run: the shift may start up to its count of columns before the first change.
  // A shift is tried only where something other than blanks moves. The shifts go first: where
  // one fits, the plain diff is long and stops short.
  int lastShown = 0;
  for (int c = columns; c >= 1 && lastShown == 0; --c) {
    if (startRow[static_cast<std::size_t>(c - 1)] != kBlank) lastShown = c;
  }
  for (int count = 1; count <= kMaxShift; ++count) {
    for (const bool insert : {true, false}) {
      const int lastColumn = std::min(firstChange, insert ? lastShown : lastShown - count);
      for (int column = std::max(firstChange - count, 1); column <= lastColumn; ++column) {
        if (!ShiftMatches(w, row, column, count, insert)) continue;
        consider([&] {
          ShiftRow(w, row, column, count, insert);
          DiffRow(w, row, last);
        });
      }
    }
  }
  int tabbable = 0;
  consider([&] {
    DiffRow(w, row, last);
    tabbable = w.state.tabbableMoves - start.tabbableMoves;
  });
  if (tabbable > 0) {
    consider([&] {
      StartRowInStep(w, row);
      DiffRow(w, row, last);
    });
  }
  w.out += bestBytes;
  w.state = bestState;
  w.budget = budget;
  w.drawing = 0;
}

// Scrolls terminal rows top..bottom up by count rows, as the text window scrolled, and what they
// show with them. DECSTBM homes the cursor, so the bottom row is addressed after it. Lines
// scrolled in take the pen's colours: beside a grid narrower than the terminal they must be
// the terminal's own, and the grid part of them is painted again by the diff.
void ScrollUp(FrameWriter& w, int top, int bottom, int count) {
  TerminalState& s = w.state;
  const bool wholeScreen = top == 1 && bottom == w.extent.terminalRows;
  const bool besideGrid = w.extent.columns < w.extent.terminalColumns;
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
  const ScreenCell* scrolledIn = besideGrid ? kUnpaintedRow.data() : kBlankRow.data();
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

// A tab stop on every eighth column of the terminal and on no other, from column 1 of a row;
// the cursor ends on column 1.
void AppendTabStops(int terminalColumns, std::string& out) {
  out += vt::kClearTabStops;
  for (int column = 1 + kTabWidth; column <= terminalColumns; column += kTabWidth) {
    vt::AppendCursorForward(out, kTabWidth);
    out += vt::kSetTabStop;
  }
  out += '\r';
}

// Blanks the whole visible area, then paints the grid's part of it light grey on black; sets
// autowrap on, and the tab stops again where the run has set them before (after a stop the
// terminal may have been reset).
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
  const CursorShape wanted = w.screen.hardwareCursor;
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
      Emit(w, vt::CursorShapeBytes(w.shown.dialect, wanted));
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
  const TextScreen& screen;
  const ShownScreen& shown;
  Extent extent;
  int viewTop = 1;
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

// One way of bringing the terminal up to date; RenderFrame keeps the shortest. A plan stops
// short once it has written `budget` bytes.
void WritePlan(const FrameInput& in, Plan plan, std::size_t budget, PlanResult& result) {
  const ShownScreen& shown = in.shown;
  FrameWriter w{in.screen, shown, in.extent, in.viewTop, in.cursorStop, result.bytes,
                {},        {},    0,         {},         budget};
  w.state.row = shown.cursorRow;
  w.state.column = shown.cursorColumn;
  result.cursor = {shown.cursor, shown.cursorKnown, shown.style};
  const int rows = in.extent.rows;
  for (int row = 1; row <= rows; ++row)
    w.source[static_cast<std::size_t>(row)] = RecordedRow(shown, row);
  NoteStop(w);

  int drawnFrom = rows + 1;
  if (plan.kind == PlanKind::ReplayScrolls) {
    // The view moving down is the terminal's whole screen scrolling up.
    const int viewShift = in.viewTop - shown.viewTop;
    if (viewShift > 0 && viewShift < rows) ScrollUp(w, 1, rows, viewShift);
    const int top = std::max(in.screen.windowTop, in.viewTop) - in.viewTop + 1;
    const int bottom = std::min(in.screen.windowBottom, in.viewTop + rows - 1) - in.viewTop + 1;
    const std::uint32_t scrolls = in.screen.scrollCount - shown.scrollCount;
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
    lastColumn[at] = eraseRow ? erase.column - 1 : in.extent.columns;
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
    DrawRow(w, row, firstChange[at], nextStop[at], lastColumn[at]);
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
int LastGlyph(const FrameWriter& w, int row) {
  const int gridRow = w.viewTop + row - 1;
  const ScreenCell* grid =
      &w.screen.cells[static_cast<std::size_t>((gridRow - 1) * w.screen.geometry.columns)];
  if (std::equal(grid, grid + w.extent.columns, kBlankRow.begin())) return 0;
  for (int c = w.extent.columns; c >= 1; --c) {
    if (ShownForm(grid[c - 1]) != kBlank) return c;
  }
  return 0;
}

// The first cell from which the grid, up to terminal row `lastRow`, is all blank; row
// lastRow + 1 when its last cell is not.
Stop BlankTailStart(const FrameWriter& w, int lastRow) {
  for (int row = lastRow; row >= 1; --row) {
    const int last = LastGlyph(w, row);
    if (last == 0) continue;
    if (last == w.extent.columns) return {row + 1, 1};
    return {row, last + 1};
  }
  return {1, 1};
}

// How many changed rows show something beyond the grid's last glyph on them: the rows an
// erase to the end of the screen could save erasing one by one.
int RowsToErase(const FrameInput& in) {
  std::string unused;
  const FrameWriter w{in.screen, in.shown, in.extent, in.viewTop, {}, unused, {}, {}, 0, {}, 0};
  int count = 0;
  for (int row = 1; row <= in.extent.rows; ++row) {
    if (!in.changed[static_cast<std::size_t>(row)]) continue;
    const ScreenCell* shown = RecordedRow(in.shown, row);
    const int last = LastGlyph(w, row);
    for (int c = in.extent.columns; c > last; --c) {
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
    const ScreenCell* shown = RecordedRow(in.shown, row);
    for (int c = row == from.row ? from.column : 1; c <= in.extent.columns; ++c) {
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
  std::string unused;
  const FrameWriter w{in.screen, in.shown, in.extent, in.viewTop, {}, unused, {}, {}, 0, {}, 0};
  int count = 0;
  const int rows = in.extent.rows;
  for (const int lastRow : {rows, rows - 1}) {
    if (lastRow < 1 || (lastRow < rows && LastGlyph(w, rows) == 0)) continue;
    const Stop tail = BlankTailStart(w, lastRow);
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
  std::string unused;
  const FrameWriter w{in.screen, in.shown, in.extent, in.viewTop, {}, unused, {}, {}, 0, {}, 0};
  std::size_t least = vt::kEraseScreen.size();
  for (int row = 1; row <= in.extent.rows; ++row) {
    for (int c = 1; c <= in.extent.columns; ++c) {
      if (Wanted(w, row, c) != kBlank && ++least >= best) return false;
    }
  }
  return least < best;
}

}  // namespace

void TakeOverTerminal(const TextScreen& screen, ShownScreen& shown, platform::ScreenSize size,
                      bool utf8, std::string& out) {
  shown.size = Sanitized(size);
  shown.utf8 = utf8;
  shown.viewTop = 1;
  PaintTakeOver(screen, shown, out);
}

void RenderFrame(const TextScreen& screen, ShownScreen& shown, std::string& out) {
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
  FrameInput in{screen, shown, extent, viewTop, CursorStopFor(screen, extent, viewTop), {}, 0};
  if (in.viewTop != shown.viewTop) everyRow = true;
  for (int row = 1; row <= in.extent.rows; ++row) {
    const bool changed =
        everyRow || RowChangedSince(screen, in.viewTop + row - 1, shown.drawnStamp);
    in.changed[static_cast<std::size_t>(row)] = changed;
    if (changed) ++in.changedRows;
  }
  const bool scrolled = screen.scrollCount != shown.scrollCount || in.viewTop > shown.viewTop;

  PlanResult best;
  WritePlan(in, {}, kUnreachable, best);
  PlanResult trial;
  const auto consider = [&](Plan plan) {
    trial.bytes.clear();
    WritePlan(in, plan, best.bytes.size(), trial);
    if (trial.bytes.size() < best.bytes.size()) std::swap(best, trial);
  };
  if (scrolled) consider({PlanKind::ReplayScrolls, {}});
  // ESC[2J and ESC[J blank the terminal beside and below the grid too.
  if (in.extent.CoversTerminal()) {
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
  for (int row = 1; row <= in.extent.rows; ++row) {
    if (!in.changed[static_cast<std::size_t>(row)]) continue;
    ScreenCell* recorded = RecordedRow(shown, row);
    const ScreenCell* grid =
        &screen.cells[static_cast<std::size_t>((in.viewTop + row - 2) * screen.geometry.columns)];
    for (int c = 0; c < in.extent.columns; ++c)
      recorded[c] = ShownForm(grid[c]);
  }
  out += best.bytes;
  shown.viewTop = in.viewTop;
  shown.scrollCount = screen.scrollCount;
  shown.drawnStamp = screen.cellStamp;
  shown.cursorRow = best.state.row;
  shown.cursorColumn = best.state.column;
  shown.cursor = best.cursor.cursor;
  shown.cursorKnown = best.cursor.known;
  shown.style = best.cursor.style;
}

void InvalidateShown(ShownScreen& shown, platform::ScreenSize size) {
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
    TerminalState state;
    state.row = shown.cursorRow;
    state.column = shown.cursorColumn;
    state.attribute = kDefaultColours;
    const FrameWriter w{screen, shown, extent, shown.viewTop, {}, out, state, {}, 0, {}, 0};
    out += MoveBytes(w, w.state, row, column);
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
