// The cursor's motion: what a frame's bytes do to the terminal's cursor, its pen and the tty's
// count of the column, and the shortest bytes that take the cursor from one place to another
// (CUP, CUU, CUD, CUF, CUB, CHA, CR, LF, BS, HT, or the cells on the way written again).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "models/code_page.h"
#include "models/frame_internal.h"
#include "models/vt_sequences.h"

namespace lexdrill::frame {

const std::array<bool, 256> kShowsBlank = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = GlyphOf(static_cast<std::uint8_t>(b)) == U' ';
  return table;
}();

namespace {

std::string AttributeBytes(const FrameView& v, std::uint8_t attribute) {
  std::string s;
  vt::AppendAttribute(s, attribute, v.shown.terminal.colours);
  return s;
}

std::string CursorPositionBytes(int row, int column) {
  std::string s;
  vt::AppendCursorPosition(s, row, column);
  return s;
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Whether HT takes the cursor from `from` to `to` on a row: the take-over set the stops, `to`
// is one, and the cells passed over are blanks in the pen's colours, so that a tty that
// expands tabs into blanks writes what is there already; its count must then agree.
bool TabsReach(const FrameView& v, const TerminalState& s, int row, int from, int to, bool inStep) {
  if (!v.shown.tabStopsSet || !inStep || (to - 1) % kTabWidth != 0) return false;
  if (to > v.extent.columns || s.attribute != kClearAttribute) return false;
  for (int c = from; c < to; ++c) {
    if (Wanted(v, row, c) != kBlank) return false;
  }
  return true;
}

// The shortest move along a row from a column to another (neither one waiting to wrap); HT
// only when the tty's count is known to agree with the terminal (inStep).
std::string Horizontal(const FrameView& v, const TerminalState& s, int row, int from, int to,
                       bool inStep) {
  if (to == from) return {};
  if (to > from) {
    std::string best = SequenceBytes(vt::AppendCursorForward, to - from);
    if (TabsReach(v, s, row, from, to, inStep)) {
      const int tabs = (to - 1) / kTabWidth - (from - 1) / kTabWidth;
      KeepShorter(best, std::string(static_cast<std::size_t>(tabs), '\t'));
    }
    return best;
  }
  std::string best = SequenceBytes(vt::AppendCursorBack, from - to);
  KeepShorter(best, std::string(static_cast<std::size_t>(from - to), '\b'));
  KeepShorter(best, SequenceBytes(vt::AppendCursorToColumn, to));
  KeepShorter(best, "\r" + Horizontal(v, s, row, 1, to, true));
  return best;
}

}  // namespace

void Emit(FrameWriter& w, std::string_view bytes) {
  TerminalState& s = w.state;
  std::size_t at = w.out.size();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || (byte == '\n' && w.view.shown.lineFeedReturns)) {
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
  Emit(w, AttributeBytes(w.view, attribute));
  w.state.attribute = attribute;
}

void ResetAttributes(FrameWriter& w) {
  Emit(w, vt::kResetAttributes);
  w.state.attribute = kDefaultColours;
}

std::size_t AttributeCost(const FrameView& v, int from, std::uint8_t to) {
  return from == to ? 0 : AttributeBytes(v, to).size();
}

void ForgetWaitAfterSequences(FrameWriter& w, std::size_t from) {
  if (!WaitingToWrap(w.view, w.state)) return;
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

// LF goes down only within the terminal, so it never scrolls, and only where it lands on
// column 1 whether the tty adds a CR or not: from column 1 or after CR, or anywhere when the
// tty is known to add it. A cursor waiting to wrap moves only by CR or CUP, which end the wait
// alike on every terminal.
std::string MoveBytes(const FrameView& v, const TerminalState& s, int row, int column) {
  if (!Known(s)) return CursorPositionBytes(row, column);
  const bool waiting = WaitingToWrap(v, s);
  if (!waiting && s.row == row && s.column == column) return {};
  const bool lineFeedReturns = v.shown.lineFeedReturns;
  std::string best = CursorPositionBytes(row, column);
  if (row == s.row) {
    KeepShorter(best, waiting ? "\r" + Horizontal(v, s, row, 1, column, true)
                              : Horizontal(v, s, row, s.column, column, InStep(s)));
  } else if (row > s.row) {
    const bool startsRow = lineFeedReturns || (!waiting && s.column == 1);
    std::string down = startsRow ? "" : "\r";
    down.append(static_cast<std::size_t>(row - s.row), '\n');
    down += Horizontal(v, s, row, 1, column, lineFeedReturns || !startsRow || InStep(s));
    KeepShorter(best, std::move(down));
    if (!waiting) {
      KeepShorter(best, SequenceBytes(vt::AppendCursorDown, row - s.row) +
                            Horizontal(v, s, row, s.column, column, false));
    }
  } else {
    const std::string up = SequenceBytes(vt::AppendCursorUp, s.row - row);
    KeepShorter(best, waiting ? "\r" + up + Horizontal(v, s, row, 1, column, false)
                              : up + Horizontal(v, s, row, s.column, column, false));
  }
  return best;
}

// Writing again the cells on the way goes up to the column on the same row, or to the end of
// the row above, after which a glyph to come goes to column 1 by itself (autowrap, within the
// terminal).
std::string BringBytes(const FrameWriter& w, const TerminalState& s, int row, int column,
                       bool forGlyph, bool* wraps) {
  const Extent& extent = w.view.extent;
  const bool wrapsThere = forGlyph && column == 1 && row == s.row + 1 &&
                          row <= extent.terminalRows && extent.columns == extent.terminalColumns;
  const bool waiting = WaitingToWrap(w.view, s);
  if (wraps != nullptr) *wraps = waiting && wrapsThere;
  if (waiting && wrapsThere) return {};
  std::string move = MoveBytes(w.view, s, row, column);
  if (move.empty() || !Known(s) || waiting || !Takes(w.view.shown, plan::kRewrite)) return move;
  int last = 0;
  if (s.row == row && s.column < column) {
    last = column - 1;
  } else if (wrapsThere) {
    last = extent.columns;
  } else {
    return move;
  }
  std::string rewrite;
  for (int c = s.column; c <= last; ++c) {
    const ScreenCell cell = TerminalCell(w, s.row, c);
    if (cell.attribute != s.attribute) return move;
    AppendGlyph(cell.character, w.view.shown.utf8, rewrite);
    if (rewrite.size() >= move.size()) return move;
  }
  if (wraps != nullptr) *wraps = wrapsThere;
  return rewrite;
}

void BringTo(FrameWriter& w, int row, int column, bool forGlyph) {
  TerminalState& s = w.state;
  bool wraps = false;
  const std::string bytes = BringBytes(w, s, row, column, forGlyph, &wraps);
  if (w.view.shown.tabStopsSet && s.row == row && Known(s) && !WaitingToWrap(w.view, s) &&
      column > s.column && (column - 1) % kTabWidth == 0 && !bytes.empty() && bytes[0] == '\x1b') {
    ++s.tabbableMoves;
  }
  Emit(w, bytes);
  if (wraps) {
    // The glyph to come goes to row, column by itself.
    s.column = w.view.extent.terminalColumns + 1;
    return;
  }
  s.row = row;
  s.column = column;
  NoteStop(w);
}

bool AtCursorStop(const FrameWriter& w, const TerminalState& s) {
  const Stop stop = w.cursorStop;
  if (s.row != stop.row) return false;
  // A cursor waiting to wrap shows on the last column.
  return s.column == stop.column ||
         (WaitingToWrap(w.view, s) && stop.column == w.view.extent.terminalColumns);
}

CursorWay CursorWayCost(const FrameWriter& w) {
  const TerminalState& s = w.state;
  CursorWay way;
  way.move = AttributeCost(w.view, s.attribute, kPrintAttribute);
  if (AtCursorStop(w, s)) return way;
  TerminalState printing = s;
  printing.attribute = kPrintAttribute;
  way.move += BringBytes(w, printing, w.cursorStop.row, w.cursorStop.column, false).size();
  if (s.savePoint != kNowhere && !s.saveBlocked && Takes(w.view.shown, plan::kRestoreCursor)) {
    way.restore = vt::kSaveCursor.size() + vt::kRestoreCursor.size() +
                  AttributeCost(w.view, s.savedAttribute, kPrintAttribute);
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

}  // namespace lexdrill::frame
