// The cursor's motion: what a frame's bytes do to the terminal's cursor and its pen, and the
// shortest bytes that take the cursor from one place to another (CUP, CUU, CUD, CUF, CUB, CHA,
// CR, LF, BS, or the cells on the way written again).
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

// The shortest move along a row from a column to another, neither one waiting to wrap.
std::string Horizontal(int from, int to) {
  if (to == from) return {};
  if (to > from) return SequenceBytes(vt::AppendCursorForward, to - from);
  std::string best = SequenceBytes(vt::AppendCursorBack, from - to);
  KeepShorter(best, std::string(static_cast<std::size_t>(from - to), '\b'));
  KeepShorter(best, SequenceBytes(vt::AppendCursorToColumn, to));
  KeepShorter(best, "\r" + Horizontal(1, to));
  return best;
}

}  // namespace

void NoteSavePoint(FrameWriter& w) {
  TerminalState& s = w.state;
  if (w.cursorPlace.row == 0 || s.row != w.cursorPlace.row || s.column != w.cursorPlace.column) {
    return;
  }
  s.savePoint = w.out.size();
  s.savedAttribute = s.attribute;
}

void SetAttribute(FrameWriter& w, std::uint8_t attribute) {
  if (w.state.attribute == attribute) return;
  w.out += AttributeBytes(w.view, attribute);
  w.state.attribute = attribute;
}

void ResetAttributes(FrameWriter& w) {
  w.out += vt::kResetAttributes;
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
  if (!PlaceKnown(s)) return CursorPositionBytes(row, column);
  const bool waiting = WaitingToWrap(v, s);
  if (!waiting && s.row == row && s.column == column) return {};
  const bool lineFeedReturns = v.shown.lineFeedReturns;
  std::string best = CursorPositionBytes(row, column);
  if (row == s.row) {
    KeepShorter(best, waiting ? "\r" + Horizontal(1, column) : Horizontal(s.column, column));
  } else if (row > s.row) {
    const bool startsRow = lineFeedReturns || (!waiting && s.column == 1);
    std::string down = startsRow ? "" : "\r";
    down.append(static_cast<std::size_t>(row - s.row), '\n');
    down += Horizontal(1, column);
    KeepShorter(best, std::move(down));
    if (!waiting) {
      KeepShorter(best,
                  SequenceBytes(vt::AppendCursorDown, row - s.row) + Horizontal(s.column, column));
    }
  } else {
    const std::string up = SequenceBytes(vt::AppendCursorUp, s.row - row);
    KeepShorter(best,
                waiting ? "\r" + up + Horizontal(1, column) : up + Horizontal(s.column, column));
  }
  return best;
}

// Writing again the cells on the way goes up to the column on the same row. No glyph is written
// to go on to the next row by itself: the user's autowrap stays as it is, on or off.
std::string BytesToReach(const FrameWriter& w, const TerminalState& s, int row, int column) {
  std::string move = MoveBytes(w.view, s, row, column);
  if (move.empty() || !PlaceKnown(s) || WaitingToWrap(w.view, s) ||
      !Takes(w.view.shown, plan::kRewrite) || s.row != row || s.column >= column) {
    return move;
  }
  std::string rewrite;
  for (int c = s.column; c < column; ++c) {
    const ScreenCell cell = TerminalCell(w, s.row, c);
    if (cell.attribute != s.attribute) return move;
    AppendGlyph(cell.character, w.view.shown.utf8, rewrite);
    if (rewrite.size() >= move.size()) return move;
  }
  return rewrite;
}

void Reach(FrameWriter& w, int row, int column) {
  TerminalState& s = w.state;
  w.out += BytesToReach(w, s, row, column);
  s.row = row;
  s.column = column;
  NoteSavePoint(w);
}

bool AtCursorPlace(const FrameWriter& w, const TerminalState& s) {
  const CellPosition place = w.cursorPlace;
  if (s.row != place.row) return false;
  // A cursor waiting to wrap shows on the last column.
  return s.column == place.column ||
         (WaitingToWrap(w.view, s) && place.column == w.view.extent.terminalColumns);
}

CursorPlaceCost CostToCursorPlace(const FrameWriter& w) {
  const TerminalState& s = w.state;
  CursorPlaceCost way;
  way.byMove = AttributeCost(w.view, s.attribute, kPrintAttribute);
  if (AtCursorPlace(w, s)) return way;
  TerminalState printing = s;
  printing.attribute = kPrintAttribute;
  way.byMove += BytesToReach(w, printing, w.cursorPlace.row, w.cursorPlace.column).size();
  if (s.savePoint != kNowhere && FramesSaveCursor(w.view.shown)) {
    way.byRestore = vt::kSaveCursor.size() + vt::kRestoreCursor.size() +
                    AttributeCost(w.view, s.savedAttribute, kPrintAttribute);
  }
  return way;
}

std::size_t MoveCost(const FrameWriter& w, CellPosition next) {
  if (next.row == 0) return 0;
  if (next.cursorPlace) {
    const CursorPlaceCost way = CostToCursorPlace(w);
    return std::min(way.byMove, way.byRestore);
  }
  return BytesToReach(w, w.state, next.row, next.column).size();
}

}  // namespace lexdrill::frame
