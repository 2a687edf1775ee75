#include "support/vt_model.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace lexdrill::testing {
namespace {

enum State : int { kGround = 0, kEscape = 1, kCsi = 2, kString = 3, kStringEscape = 4 };

VtCell& At(VtModel& vt, int row, int column) {
  return vt.cells[static_cast<std::size_t>((row - 1) * vt.columns + column - 1)];
}

// A blank as an erase leaves it: in the pen's colours with back-colour erase, else in the
// terminal's own.
VtCell Blank(const VtModel& vt) {
  if (!vt.backColourErase) return VtCell{};
  VtCell cell = vt.pen;
  cell.glyph = U' ';
  cell.bold = false;
  cell.blink = false;
  return cell;
}

// Erases as the terminal does: in the pen's colours with back-colour erase.
void EraseCells(VtModel& vt, int row, int from, int to) {
  for (int c = std::max(from, 1); c <= std::min(to, vt.columns); ++c) {
    At(vt, row, c) = Blank(vt);
  }
}

// ICH and DCH: the cells from the cursor to the end of its line move right by count (blanks
// coming in at the cursor) or left (blanks coming in at the line's end), in the pen's colours.
// Nothing wraps to another line and the cursor stays where it is.
void ShiftCells(VtModel& vt, int count, bool insert) {
  const int row = vt.cursorRow;
  const int from = vt.cursorColumn;
  count = std::min(count, vt.columns - from + 1);
  if (insert) {
    for (int c = vt.columns; c >= from + count; --c) {
      At(vt, row, c) = At(vt, row, c - count);
    }
    EraseCells(vt, row, from, from + count - 1);
  } else {
    for (int c = from; c + count <= vt.columns; ++c) {
      At(vt, row, c) = At(vt, row, c + count);
    }
    EraseCells(vt, row, vt.columns - count + 1, vt.columns);
  }
  vt.pendingWrap = false;
}

bool DefaultBlank(const VtCell& cell) {
  return cell == VtCell{};
}

// Row `row` of the main screen, as it goes into the scroll-back.
void KeepInHistory(VtModel& vt, int row) {
  const auto first = vt.cells.begin() + (row - 1) * vt.columns;
  vt.history.emplace_back(first, first + vt.columns);
}

// ED 2 or ED 0 from the first cell where the terminal keeps what it erases: the screen's rows
// down to the last that is not blank go into the scroll-back first.
void ClearIntoHistory(VtModel& vt) {
  if (!vt.clearsIntoHistory || vt.onAlternateScreen) return;
  int last = 0;
  for (int row = 1; row <= vt.rows; ++row) {
    for (int column = 1; column <= vt.columns; ++column) {
      if (!DefaultBlank(At(vt, row, column))) {
        last = row;
        break;
      }
    }
  }
  for (int row = 1; row <= last; ++row)
    KeepInHistory(vt, row);
}

void ScrollRegionUp(VtModel& vt) {
  if (vt.scrollTop == 1 && vt.scrollBottom == vt.rows && !vt.onAlternateScreen) {
    KeepInHistory(vt, 1);
  }
  for (int row = vt.scrollTop; row < vt.scrollBottom; ++row) {
    for (int c = 1; c <= vt.columns; ++c) {
      At(vt, row, c) = At(vt, row + 1, c);
    }
  }
  EraseCells(vt, vt.scrollBottom, 1, vt.columns);
}

void LineFeed(VtModel& vt) {
  vt.pendingWrap = false;
  if (vt.cursorRow == vt.scrollBottom) {
    ScrollRegionUp(vt);
  } else if (vt.cursorRow < vt.rows) {
    ++vt.cursorRow;
  }
}

void PutGlyph(VtModel& vt, char32_t glyph) {
  if (vt.pendingWrap && vt.autowrap) {
    vt.cursorColumn = 1;
    LineFeed(vt);
  }
  VtCell& cell = At(vt, vt.cursorRow, vt.cursorColumn);
  cell = vt.pen;
  cell.glyph = glyph;
  if (vt.cursorColumn == vt.columns) {
    vt.pendingWrap = true;
  } else {
    ++vt.cursorColumn;
  }
}

// HT: to the next tab stop, or the last column when there is none; a cursor waiting to wrap
// stays waiting, as in xterm.
void Tab(VtModel& vt) {
  if (vt.pendingWrap) return;
  int column = vt.cursorColumn + 1;
  while (column < vt.columns && !vt.tabStops[static_cast<std::size_t>(column)])
    ++column;
  vt.cursorColumn = std::min(column, vt.columns);
}

void Unknown(VtModel& vt, std::string what) {
  vt.unknown.push_back(std::move(what));
}

void ControlByte(VtModel& vt, unsigned char byte) {
  switch (byte) {
    case 0x07:
      ++vt.bells;
      return;
    case 0x09:
      Tab(vt);
      return;
    case 0x08:
      vt.pendingWrap = false;
      vt.cursorColumn = std::max(vt.cursorColumn - 1, 1);
      return;
    case 0x0A:
      if (vt.lineFeedReturns) vt.cursorColumn = 1;
      LineFeed(vt);
      return;
    case 0x0D:
      vt.pendingWrap = false;
      vt.cursorColumn = 1;
      return;
    default:
      Unknown(vt, std::string(1, static_cast<char>(byte)));
  }
}

// The numeric parameters of a CSI sequence; an empty one is -1 (the default).
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      values.push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
  }
  values.push_back(value);
  return values;
}

int Parameter(const std::vector<int>& values, std::size_t index, int fallback) {
  if (index >= values.size() || values[index] <= 0) return fallback;
  return values[index];
}

bool SelectGraphicRendition(VtModel& vt, const std::vector<int>& values) {
  for (int value : values) {
    if (value <= 0) {
      vt.pen = VtCell{};
    } else if (value == 1) {
      vt.pen.bold = true;
    } else if (value == 5) {
      vt.pen.blink = true;
    } else if (value >= 30 && value <= 37) {
      vt.pen.foreground = value - 30;
    } else if (value >= 40 && value <= 47) {
      vt.pen.background = value - 40;
    } else if (value == 39) {
      vt.pen.foreground = kVtDefaultColour;
    } else if (value == 49) {
      vt.pen.background = kVtDefaultColour;
    } else {
      return false;
    }
  }
  return true;
}

// DECSET and DECRST 1049: the cursor saved and the alternate screen shown, cleared; or the
// main screen shown again and the cursor put back.
bool AlternateScreen(VtModel& vt, bool set) {
  if (vt.alternateScreen == VtAlternateScreen::Absent) return false;
  if (vt.alternateScreen == VtAlternateScreen::Ignored || set == vt.onAlternateScreen) return true;
  vt.onAlternateScreen = set;
  if (set) {
    vt.saved = {vt.cursorRow, vt.cursorColumn, vt.pendingWrap, vt.pen};
    if (!vt.sharedSaveSlot) std::swap(vt.saved, vt.otherScreenSaved);
    vt.mainCells = vt.cells;
    for (int row = 1; row <= vt.rows; ++row)
      EraseCells(vt, row, 1, vt.columns);
  } else {
    if (!vt.sharedSaveSlot) std::swap(vt.saved, vt.otherScreenSaved);
    vt.cells = vt.mainCells;
    vt.cursorRow = vt.saved.row;
    vt.cursorColumn = vt.saved.column;
    vt.pendingWrap = vt.saved.pendingWrap;
    vt.pen = vt.saved.pen;
  }
  return true;
}

bool PrivateMode(VtModel& vt, const std::vector<int>& values, bool set) {
  if (values.size() != 1) return false;
  if (values[0] == 25) {
    vt.cursorVisible = set;
  } else if (values[0] == 7) {
    vt.autowrap = set;
  } else if (values[0] == 1049) {
    return AlternateScreen(vt, set);
  } else {
    return false;
  }
  return true;
}

// XTWINOPS 22 and 23 with 0 ; 0: the window's titles pushed and popped, as xterm's smcup and
// rmcup do around the alternate screen.
bool WindowTitles(VtModel& vt, const std::vector<int>& values) {
  if (values.size() != 3 || values[1] != 0 || values[2] != 0) return false;
  if (values[0] == 22) {
    ++vt.titlesSaved;
  } else if (values[0] == 23) {
    --vt.titlesSaved;
  } else {
    return false;
  }
  return true;
}

// A control string (the bytes after ESC P, before ESC \): only DECRQSS for the cursor style.
bool ControlString(VtModel& vt, std::string_view body) {
  if (body != "$q q") return false;
  if (vt.answersCursorStyle) {
    vt.answers += "\x1bP1$r" + std::to_string(vt.cursorStyle) + " q\x1b\\";
  }
  return true;
}

// One complete CSI sequence (the bytes after ESC [); false when it is not interpreted.
bool ControlSequence(VtModel& vt, std::string_view body) {
  const char final = body.back();
  body.remove_suffix(1);
  const bool isPrivate = !body.empty() && body.front() == '?';
  if (isPrivate) body.remove_prefix(1);
  const bool space = !body.empty() && body.back() == ' ';
  if (space) body.remove_suffix(1);
  const std::vector<int> values = Parameters(body);
  if (isPrivate && !space && final == 'c' && values.size() == 1) {
    vt.consoleCursorSize = std::max(values[0], 0);
    return true;
  }
  if (isPrivate)
    return !space && (final == 'h' || final == 'l') && PrivateMode(vt, values, final == 'h');
  if (space) {
    if (final != 'q' || values.size() != 1) return false;
    vt.cursorStyle = std::max(values[0], 0);
    return true;
  }
  const int n = Parameter(values, 0, 1);
  switch (final) {
    case 'c':  // DA1
      if (values.size() != 1 || values[0] > 0) return false;
      if (vt.answersAttributes) vt.answers += "\x1b[?62;22c";
      return true;
    case 't':
      return WindowTitles(vt, values);
    case 'H':
    case 'f':
      vt.cursorRow = std::clamp(n, 1, vt.rows);
      vt.cursorColumn = std::clamp(Parameter(values, 1, 1), 1, vt.columns);
      vt.pendingWrap = false;
      return true;
    case 'A':
      vt.cursorRow = std::max(vt.cursorRow - n, vt.cursorRow >= vt.scrollTop ? vt.scrollTop : 1);
      vt.pendingWrap = false;
      return true;
    case 'B':
      vt.cursorRow =
          std::min(vt.cursorRow + n, vt.cursorRow <= vt.scrollBottom ? vt.scrollBottom : vt.rows);
      vt.pendingWrap = false;
      return true;
    case 'C':
      vt.cursorColumn = std::min(vt.cursorColumn + n, vt.columns);
      vt.pendingWrap = false;
      return true;
    case 'D':
      vt.cursorColumn = std::max(vt.cursorColumn - n, 1);
      vt.pendingWrap = false;
      return true;
    case 'G':
      vt.cursorColumn = std::clamp(n, 1, vt.columns);
      vt.pendingWrap = false;
      return true;
    case 'd':
      vt.cursorRow = std::clamp(n, 1, vt.rows);
      vt.pendingWrap = false;
      return true;
    case 'g': {
      const int mode = std::max(values[0], 0);
      if (mode == 0) {
        vt.tabStops[static_cast<std::size_t>(vt.cursorColumn)] = false;
      } else if (mode == 3) {
        std::fill(vt.tabStops.begin(), vt.tabStops.end(), false);
      } else {
        return false;
      }
      return true;
    }
    case 'X':
      EraseCells(vt, vt.cursorRow, vt.cursorColumn, vt.cursorColumn + n - 1);
      vt.pendingWrap = false;
      return true;
    case '@':
    case 'P':
      ShiftCells(vt, n, final == '@');
      return true;
    case 'K': {
      const int mode = std::max(values[0], 0);
      if (mode > 2) return false;
      EraseCells(vt, vt.cursorRow, mode == 0 ? vt.cursorColumn : 1,
                 mode == 1 ? vt.cursorColumn : vt.columns);
      vt.pendingWrap = false;
      return true;
    }
    case 'J': {
      const int mode = std::max(values[0], 0);
      if (mode > 2) return false;
      if (mode == 2 || (mode == 0 && vt.cursorRow == 1 && vt.cursorColumn == 1)) {
        ClearIntoHistory(vt);
      }
      for (int row = 1; row <= vt.rows; ++row) {
        if ((mode == 0 && row > vt.cursorRow) || (mode == 1 && row < vt.cursorRow) || mode == 2) {
          EraseCells(vt, row, 1, vt.columns);
        }
      }
      if (mode == 0) EraseCells(vt, vt.cursorRow, vt.cursorColumn, vt.columns);
      if (mode == 1) EraseCells(vt, vt.cursorRow, 1, vt.cursorColumn);
      vt.pendingWrap = false;
      return true;
    }
    case 'm':
      return SelectGraphicRendition(vt, values);
    case 'r': {
      const int top = Parameter(values, 0, 1);
      const int bottom = std::min(Parameter(values, 1, vt.rows), vt.rows);
      if (top >= bottom) return true;  // ignored, as terminals do
      vt.scrollTop = top;
      vt.scrollBottom = bottom;
      // DECSTBM homes the cursor.
      vt.cursorRow = 1;
      vt.cursorColumn = 1;
      vt.pendingWrap = false;
      return true;
    }
    default:
      return false;
  }
}

void Utf8Byte(VtModel& vt, unsigned char byte) {
  if (vt.utf8Remaining > 0) {
    if ((byte & 0xC0) != 0x80) {
      Unknown(vt, "broken UTF-8");
      vt.utf8Remaining = 0;
      return;
    }
    vt.codePoint = (vt.codePoint << 6) | (byte & 0x3F);
    if (--vt.utf8Remaining == 0) PutGlyph(vt, vt.codePoint);
    return;
  }
  if (byte < 0x80) {
    if (byte == 0x7F) {
      Unknown(vt, "\x7f");
    } else {
      PutGlyph(vt, byte);
    }
  } else if ((byte & 0xE0) == 0xC0) {
    vt.codePoint = byte & 0x1F;
    vt.utf8Remaining = 1;
  } else if ((byte & 0xF0) == 0xE0) {
    vt.codePoint = byte & 0x0F;
    vt.utf8Remaining = 2;
  } else if ((byte & 0xF8) == 0xF0) {
    vt.codePoint = byte & 0x07;
    vt.utf8Remaining = 3;
  } else {
    Unknown(vt, "broken UTF-8");
  }
}

// ESC followed by something other than [: DECSC, DECRC and HTS.
bool EscapeSequence(VtModel& vt, char final) {
  switch (final) {
    case '7':
      vt.saved = {vt.cursorRow, vt.cursorColumn, vt.pendingWrap, vt.pen};
      return true;
    case '8':
      vt.cursorRow = vt.saved.row;
      vt.cursorColumn = vt.saved.column;
      vt.pendingWrap = vt.saved.pendingWrap;
      vt.pen = vt.saved.pen;
      return true;
    case 'H':
      vt.tabStops[static_cast<std::size_t>(vt.cursorColumn)] = true;
      return true;
    default:
      return false;
  }
}

void Interpret(VtModel& vt, unsigned char byte);

// The tty's count of the column, and its expansion of tabs.
void ThroughTty(VtModel& vt, unsigned char byte) {
  switch (byte) {
    case '\r':
      vt.ttyColumn = 0;
      break;
    case '\n':
      if (vt.lineFeedReturns) vt.ttyColumn = 0;
      break;
    case '\b':
      if (vt.ttyColumn > 0) --vt.ttyColumn;
      break;
    case '\t': {
      const int spaces = 8 - vt.ttyColumn % 8;
      vt.ttyColumn += spaces;
      if (vt.tabsExpanded) {
        for (int i = 0; i < spaces; ++i)
          Interpret(vt, ' ');
        return;
      }
      break;
    }
    default:
      if ((byte >= 0x20 && byte < 0x7F) || byte >= 0xC0) ++vt.ttyColumn;
  }
  Interpret(vt, byte);
}

void Interpret(VtModel& vt, unsigned char byte) {
  const char c = static_cast<char>(byte);
  switch (vt.state) {
    case kGround:
      if (byte == 0x1B) {
        vt.state = kEscape;
        vt.sequence.clear();
      } else if (byte < 0x20 && vt.utf8Remaining == 0) {
        ControlByte(vt, byte);
      } else {
        Utf8Byte(vt, byte);
      }
      break;
    case kEscape:
      if (byte == '[') {
        vt.state = kCsi;
      } else if (byte == 'P') {
        vt.state = kString;
      } else {
        if (!EscapeSequence(vt, c)) Unknown(vt, std::string("\x1b") + c);
        vt.state = kGround;
      }
      break;
    case kCsi:
      vt.sequence.push_back(c);
      if (byte >= 0x40 && byte <= 0x7E) {
        if (!ControlSequence(vt, vt.sequence)) Unknown(vt, "\x1b[" + vt.sequence);
        vt.state = kGround;
      } else if (byte < 0x20) {
        Unknown(vt, "control byte inside \x1b[" + vt.sequence);
        vt.state = kGround;
      }
      break;
    case kString:
      if (byte == 0x1B) {
        vt.state = kStringEscape;
      } else {
        vt.sequence.push_back(c);
      }
      break;
    case kStringEscape:
      if (byte != '\\' || !ControlString(vt, vt.sequence)) {
        Unknown(vt, "\x1bP" + vt.sequence + "\x1b" + c);
      }
      vt.state = kGround;
      break;
  }
}

}  // namespace

VtModel MakeVtModel(int rows, int columns) {
  VtModel vt;
  vt.rows = rows;
  vt.columns = columns;
  vt.scrollBottom = rows;
  vt.cells.assign(static_cast<std::size_t>(rows * columns), VtCell{});
  vt.tabStops.assign(static_cast<std::size_t>(columns + 1), false);
  for (int column = 9; column <= columns; column += 8)
    vt.tabStops[static_cast<std::size_t>(column)] = true;
  return vt;
}

void Feed(VtModel& vt, std::string_view bytes) {
  for (const char c : bytes)
    ThroughTty(vt, static_cast<unsigned char>(c));
}

void Resize(VtModel& vt, int rows, int columns) {
  const auto resized = [&](const std::vector<VtCell>& cells) {
    std::vector<VtCell> kept(static_cast<std::size_t>(rows * columns));
    for (int row = 1; row <= std::min(rows, vt.rows); ++row) {
      for (int column = 1; column <= std::min(columns, vt.columns); ++column) {
        kept[static_cast<std::size_t>((row - 1) * columns + column - 1)] =
            cells[static_cast<std::size_t>((row - 1) * vt.columns + column - 1)];
      }
    }
    return kept;
  };
  vt.cells = resized(vt.cells);
  if (!vt.mainCells.empty()) vt.mainCells = resized(vt.mainCells);
  const std::size_t before = vt.tabStops.size();
  vt.tabStops.resize(static_cast<std::size_t>(columns + 1), false);
  for (std::size_t column = before; column < vt.tabStops.size(); ++column)
    vt.tabStops[column] = column % 8 == 1;
  vt.rows = rows;
  vt.columns = columns;
  vt.scrollTop = 1;
  vt.scrollBottom = rows;
  vt.cursorRow = std::min(vt.cursorRow, rows);
  vt.cursorColumn = std::min(vt.cursorColumn, columns);
  vt.pendingWrap = false;
}

const VtCell& VtCellAt(const VtModel& vt, int row, int column) {
  return vt.cells[static_cast<std::size_t>((row - 1) * vt.columns + column - 1)];
}

std::string VtRowText(const VtModel& vt, int row) {
  return VtCellsText(std::span(vt.cells).subspan(static_cast<std::size_t>((row - 1) * vt.columns),
                                                 static_cast<std::size_t>(vt.columns)));
}

std::string VtCellsText(std::span<const VtCell> cells) {
  std::string text;
  for (const VtCell& cell : cells) {
    const char32_t g = cell.glyph;
    if (g < 0x80) {
      text.push_back(static_cast<char>(g));
    } else if (g < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (g >> 6)));
      text.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xE0 | (g >> 12)));
      text.push_back(static_cast<char>(0x80 | ((g >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (g & 0x3F)));
    }
  }
  return text;
}

int RowsShowing(const VtModel& vt, std::string_view text) {
  int rows = 0;
  for (int row = 1; row <= vt.rows; ++row)
    rows += VtRowText(vt, row).find(text) != std::string::npos;
  for (const std::vector<VtCell>& row : vt.history)
    rows += VtCellsText(row).find(text) != std::string::npos;
  return rows;
}

std::string HandBackStateFaults(const VtModel& vt, int userStyle) {
  std::string faults;
  if (!vt.cursorVisible) faults += "the cursor is hidden; ";
  if (vt.cursorStyle != userStyle) {
    faults += "cursor style " + std::to_string(vt.cursorStyle) + "; ";
  }
  if (vt.consoleCursorSize != 0) faults += "console cursor size set; ";
  if (!(vt.pen == VtCell{})) faults += "the pen keeps attributes; ";
  if (vt.scrollTop != 1 || vt.scrollBottom != vt.rows) {
    faults += "scroll region " + std::to_string(vt.scrollTop) + ".." +
              std::to_string(vt.scrollBottom) + "; ";
  }
  if (vt.onAlternateScreen) faults += "on the alternate screen; ";
  if (vt.titlesSaved != 0)
    faults += "window titles pushed: " + std::to_string(vt.titlesSaved) + "; ";
  for (int row = 1; row <= vt.rows; ++row) {
    for (int column = 1; column <= vt.columns; ++column) {
      const VtCell& cell = VtCellAt(vt, row, column);
      if (cell.foreground != kVtDefaultColour || cell.background != kVtDefaultColour) {
        faults += "row " + std::to_string(row) + ", column " + std::to_string(column) +
                  " keeps colours; ";
        row = vt.rows;
        break;
      }
    }
  }
  return faults;
}

}  // namespace lexdrill::testing
