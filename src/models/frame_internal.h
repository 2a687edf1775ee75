// The frame renderer's own declarations, shared by its four files and their tests: not for
// use outside the renderer, whose interface is screen_frame.h. Each file uses only those
// above it:
//
//   frame_motion.cpp    what a frame's bytes do to the terminal's cursor and its pen; the
//                       shortest bytes from one place to another, and what the way to the
//                       cursor's place at the end costs
//   frame_rows.cpp      a changed row brought up to date: the diff, its blank tail erased,
//                       ICH and DCH shifts
//   frame_handover.cpp  the bytes that take the terminal over and hand it back
//   frame_plans.cpp     a whole frame: its plans (the diff, the scrolls replayed, an erase
//                       first or below), the cursor placed at the end, the shortest plan kept
//
// A plan writes through a FrameWriter: the read-only view of the grid and of the record of the
// terminal before the frame, the frame's bytes, and the state those bytes leave the terminal
// in. The record itself is only brought up to date once the frame is chosen.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "models/code_page.h"
#include "models/screen_frame.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"

namespace lexdrill::frame {

// The pen colours right after ESC[0m: the terminal's own, which no cell attribute names.
inline constexpr int kDefaultColours = -1;

// A recorded cell that shows the terminal's default colours (scrolled in beside nothing): it
// equals no grid cell, so the next diff paints it.
inline constexpr ScreenCell kUnpainted{0x00, 0x00};
inline constexpr ScreenCell kBlank{0x20, kClearAttribute};

inline constexpr std::size_t kNowhere = std::string::npos;
inline constexpr std::size_t kUnreachable = std::numeric_limits<std::size_t>::max() / 2;

using RowCells = std::array<ScreenCell, kMaxScreenColumns>;

inline constexpr RowCells kBlankRow = [] {
  RowCells row;
  row.fill(kBlank);
  return row;
}();
inline constexpr RowCells kUnpaintedRow = [] {
  RowCells row;
  row.fill(kUnpainted);
  return row;
}();

// What an erase leaves on the terminal: blanks in the pen's colours, light grey on black here,
// or, on a terminal whose erase does not fill with the pen's colours, blanks in its own, which
// the diff paints again.
inline ScreenCell ErasedCell(const ShownScreen& shown) {
  return shown.terminal.eraseInPen ? kBlank : kUnpainted;
}
inline const ScreenCell* ErasedRow(const ShownScreen& shown) {
  return shown.terminal.eraseInPen ? kBlankRow.data() : kUnpaintedRow.data();
}

// Whether a frame may take the plan (plan:: in screen_frame.h).
inline bool Takes(const ShownScreen& shown, std::uint32_t plan) {
  return (shown.plans & plan) != 0;
}

// Frames save the cursor (DECSC) only where the take-over saved none: some terminals (libvterm,
// inside vim and neovim) keep one slot for DECSC and for the alternate screen's own save, which
// the hand-back needs to put the last words where the shell's cursor was.
inline bool FramesSaveCursor(const ShownScreen& shown) {
  return Takes(shown, plan::kRestoreCursor) && shown.terminal.enterAlternateScreen.empty();
}

// The bytes whose glyph is a blank (00h beside 20h); in frame_motion.cpp.
extern const std::array<bool, 256> kShowsBlank;

// The part of the grid that the terminal shows, and the terminal's own size.
struct Extent {
  int rows = 1;
  int columns = 1;
  int terminalRows = 1;
  int terminalColumns = 1;
  bool CoversTerminal() const { return rows == terminalRows && columns == terminalColumns; }
};

inline platform::ScreenSize Sanitized(platform::ScreenSize size) {
  return {std::max(size.rows, 1), std::max(size.columns, 1)};
}

inline Extent ExtentOf(const TextScreen& screen, const ShownScreen& shown) {
  return {std::min(screen.geometry.rows, shown.size.rows),
          std::min(screen.geometry.columns, shown.size.columns), shown.size.rows,
          shown.size.columns};
}

// Every blank is recorded as 20h, so that a NUL-for-blank swap does not count as a change.
inline ScreenCell RecordedForm(ScreenCell cell) {
  if (kShowsBlank[cell.character]) cell.character = 0x20;
  return cell;
}

inline ScreenCell* RecordedRow(ShownScreen& shown, int terminalRow) {
  return &shown.cells[CellIndex(kMaxScreenColumns, terminalRow, 1)];
}
inline const ScreenCell* RecordedRow(const ShownScreen& shown, int terminalRow) {
  return &shown.cells[CellIndex(kMaxScreenColumns, terminalRow, 1)];
}

// The bytes of a cell's glyph: UTF-8, or the printable ASCII that stands for it.
inline std::size_t GlyphBytes(std::uint8_t byte, bool utf8, char bytes[4]) {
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

inline void AppendGlyph(std::uint8_t byte, bool utf8, std::string& out) {
  char bytes[4];
  out.append(bytes, GlyphBytes(byte, utf8, bytes));
}

// The bytes of a sequence with one count, as one of vt's Append functions makes them.
inline std::string SequenceBytes(void (*append)(std::string&, int), int count) {
  std::string s;
  append(s, count);
  return s;
}

// A terminal cell, 1-based: where a row's drawing starts, or where the cursor is shown at the
// end; row 0 when nowhere.
struct CellPosition {
  int row = 0;
  int column = 0;
  bool cursorPlace = false;  // the cursor's place at the end of the frame
};

// What the frame's bytes so far have done to the terminal, as far as the frame knows.
struct TerminalState {
  int row = 0;     // the cursor, 1-based; 0 when not known
  int column = 0;  // terminal columns + 1: after a glyph in the last column, waiting to wrap
  int attribute = kPrintAttribute;  // the pen; kDefaultColours after ESC[0m
  // Where the cursor last stood at its place for the end of the frame: DECSC there and DECRC
  // at the end come back to it. The pen is what DECRC would set again.
  std::size_t savePoint = kNowhere;
  int savedAttribute = kPrintAttribute;
};

// Read-only: the grid, the part of it in view from the grid row shown on the terminal's first
// row, and the record of what the terminal showed before the frame, with its settings.
struct FrameView {
  const TextScreen& screen;
  const ShownScreen& shown;
  Extent extent;
  int viewTop = 1;
};

// A frame being written by one plan: the bytes so far and the state they leave the terminal in.
struct FrameWriter {
  FrameView view;
  CellPosition cursorPlace;  // where the cursor is shown at the end; row 0 when it is hidden
  std::string& out;
  TerminalState state;
  // What each terminal row shows before it is drawn: its recorded cells, those of a row below
  // that a replayed scroll brought up, or blanks after an erase.
  std::array<const ScreenCell*, kMaxScreenRows + 1> shownBefore{};
  int drawingRow = 0;       // the terminal row being drawn; 0 between rows
  RowCells drawingCells{};  // that row as the terminal shows it so far
  // A plan that has written this much is no shorter than one known already and stops short.
  std::size_t budget = kUnreachable;
};

// The grid's cell at a terminal row and column, as the record keeps it.
inline ScreenCell GridCell(const FrameView& v, int terminalRow, int column) {
  return RecordedForm(CellAt(v.screen, v.viewTop + terminalRow - 1, column));
}

// What the terminal shows at a cell of a row drawn already, or of the row being drawn.
inline ScreenCell TerminalCell(const FrameWriter& w, int terminalRow, int column) {
  if (terminalRow == w.drawingRow) return w.drawingCells[static_cast<std::size_t>(column - 1)];
  return GridCell(w.view, terminalRow, column);
}

inline bool PlaceKnown(const TerminalState& s) {
  return s.row > 0 && s.column > 0;
}
inline bool WaitingToWrap(const FrameView& v, const TerminalState& s) {
  return s.row > 0 && s.column == v.extent.terminalColumns + 1;
}

// frame_motion.cpp: what a frame's bytes do to the cursor, and what moves cost.

// Notes a save point when the cursor stands where the frame will show it.
void NoteSavePoint(FrameWriter& w);
void SetAttribute(FrameWriter& w, std::uint8_t attribute);
void ResetAttributes(FrameWriter& w);  // ESC[0m: the terminal's own colours
// What setting the pen from `from` to `to` costs.
std::size_t AttributeCost(const FrameView& v, int from, std::uint8_t to);
// Terminals differ in which sequences end a wait to wrap (erasing, modes, the cursor's
// style): after any but SGR the cursor's place counts as unknown. `from` is where the
// sequences began in the frame's bytes.
void ForgetWaitAfterSequences(FrameWriter& w, std::size_t from);

// The shortest move from where the terminal's cursor is known to be, CUP when it is not.
std::string MoveBytes(const FrameView& v, const TerminalState& s, int row, int column);
// The bytes that take the cursor to row, column: a move, or the cells on the way written
// again where that is shorter.
std::string BytesToReach(const FrameWriter& w, const TerminalState& s, int row, int column);
// BytesToReach written, and the state brought there.
void Reach(FrameWriter& w, int row, int column);

// Whether the cursor stands where the frame shows it at the end (waiting to wrap after the
// last column, it shows on that column).
bool AtCursorPlace(const FrameWriter& w, const TerminalState& s);
// What it costs from the writer's state to show the cursor at its place with the pen for
// between frames: a move, or DECRC back to the save point (and DECSC put in there).
struct CursorPlaceCost {
  std::size_t byMove = 0;
  std::size_t byRestore = kUnreachable;
};
CursorPlaceCost CostToCursorPlace(const FrameWriter& w);
// What the way on from the writer's state to the next place costs: to the next row's first
// change, or at the end to the cursor's place.
std::size_t MoveCost(const FrameWriter& w, CellPosition next);

// frame_rows.cpp: a row brought up to date.

// Brings a changed row up to date with the shortest of its plans, from its first change on,
// counting the way on to the next place; `last` limits it to the row's first columns (the rest
// is about to be erased).
void DrawRow(FrameWriter& w, int row, int firstChange, CellPosition next, int last);

// frame_handover.cpp: the blank terminal a frame starts from when nothing is known.

// Blanks the whole visible area, then paints the grid's part of it light grey on black.
// shellScreen: the terminal shows what it showed before the run, not the run's own
// screen or its hand-back. Records a blank screen.
void PaintTakeOver(const TextScreen& screen, ShownScreen& shown, std::string& out,
                   bool shellScreen);

}  // namespace lexdrill::frame
