#include "models/text_screen.h"

#include <algorithm>
#include <cstddef>

#include "models/key_tables.h"

namespace lexdrill {
namespace {

constexpr int kKeyCellWidth = 8;
constexpr int kTabWidth = 8;

int Columns(const TextScreen& screen) {
  return screen.geometry.columns;
}
int KeyLineRow(const TextScreen& screen) {
  return screen.geometry.rows;
}

void Touch(TextScreen& screen) {
  ++screen.changeCount;
}

void FillRow(TextScreen& screen, int row, ScreenCell cell) {
  ScreenCell* first = &CellAt(screen, row, 1);
  std::fill(first, first + Columns(screen), cell);
}

void BlankRow(TextScreen& screen, int row) {
  FillRow(screen, row, ScreenCell{0x20, kClearAttribute});
}

// The text window moves up one row; the bottom row becomes blank, the key line stays.
void ScrollWindow(TextScreen& screen) {
  for (int row = screen.windowTop; row < screen.windowBottom; ++row) {
    const ScreenCell* below = &CellAt(screen, row + 1, 1);
    std::copy(below, below + Columns(screen), &CellAt(screen, row, 1));
  }
  BlankRow(screen, screen.windowBottom);
  ++screen.scrollCount;
  Touch(screen);
}

// One row down; on the window's bottom row the window scrolls instead. A cursor below the
// window (on the key line row) counts as being on the bottom row, so it never leaves the grid.
void RowDown(TextScreen& screen) {
  if (screen.cursorRow >= screen.windowBottom) {
    ScrollWindow(screen);
    screen.cursorRow = screen.windowBottom;
  } else {
    ++screen.cursorRow;
  }
}

// Carriage return and line feed alike.
void StartNewRow(TextScreen& screen) {
  screen.cursorColumn = 1;
  RowDown(screen);
  Touch(screen);
}

// A glyph in PendingWrap starts the new row first.
void WriteGlyph(TextScreen& screen, std::uint8_t byte) {
  if (InPendingWrap(screen)) StartNewRow(screen);
  CellAt(screen, screen.cursorRow, screen.cursorColumn) = ScreenCell{byte, kPrintAttribute};
  ++screen.cursorColumn;
  Touch(screen);
}

// Sends a shape only when it differs from the one sent last, or when nothing is remembered.
void SetHardwareCursor(TextScreen& screen, CursorShape shape) {
  const bool send = !screen.rememberedShapeValid || screen.rememberedShape != shape;
  if (!send && screen.hardwareCursor == shape) return;
  screen.hardwareCursor = shape;
  screen.rememberedShape = shape;
  screen.rememberedShapeValid = true;
  Touch(screen);
}

void HideIfShown(TextScreen& screen) {
  if (screen.hardwareCursor != CursorShape::Hidden) SetHardwareCursor(screen, CursorShape::Hidden);
}

void Tab(TextScreen& screen) {
  do {
    WriteGlyph(screen, 0x20);
  } while (!InPendingWrap(screen) && (screen.cursorColumn - 1) % kTabWidth != 0);
}

// 1Ch. On the bottom row a cursor in PendingWrap comes back onto the last column: a cursor
// byte always ends PendingWrap.
void CursorRight(TextScreen& screen) {
  if (screen.cursorColumn < Columns(screen)) {
    ++screen.cursorColumn;
  } else if (screen.cursorRow < screen.windowBottom) {
    ++screen.cursorRow;
    screen.cursorColumn = 1;
  } else {
    screen.cursorColumn = Columns(screen);
  }
}

// 1Dh.
void CursorLeft(TextScreen& screen) {
  if (screen.cursorColumn > 1) {
    screen.cursorColumn = std::min(screen.cursorColumn - 1, Columns(screen));
  } else if (screen.cursorRow > screen.windowTop) {
    --screen.cursorRow;
    screen.cursorColumn = Columns(screen);
  }
}

// 1Eh and 1Fh keep the column, except that a cursor in PendingWrap lands on the last column.
void CursorVertical(TextScreen& screen, int step) {
  const int row = screen.cursorRow + step;
  if (step < 0 ? screen.cursorRow > screen.windowTop : screen.cursorRow < screen.windowBottom) {
    screen.cursorRow = row;
  }
  screen.cursorColumn = std::min(screen.cursorColumn, Columns(screen));
}

// Control bytes below 20h; false for a byte that shows as a glyph.
bool ActOnControl(TextScreen& screen, std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      Bell(screen);
      return true;
    case 0x09:
      Tab(screen);
      return true;
    case 0x0A:
    case 0x0D:
      StartNewRow(screen);
      return true;
    case 0x0B:
      screen.cursorRow = screen.windowTop;
      screen.cursorColumn = 1;
      break;
    case 0x0C:
      ClearTextWindow(screen);
      return true;
    case 0x1C:
      CursorRight(screen);
      break;
    case 0x1D:
      CursorLeft(screen);
      break;
    case 0x1E:
      CursorVertical(screen, -1);
      break;
    case 0x1F:
      CursorVertical(screen, +1);
      break;
    default:
      return false;
  }
  Touch(screen);
  return true;
}

}  // namespace

bool IsScreenControl(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return true;
    default:
      return false;
  }
}

std::uint8_t TextScreen::CurrentColumn() const {
  return static_cast<std::uint8_t>(cursorColumn - 1);
}

std::uint8_t TextScreen::LineWidth() const {
  return static_cast<std::uint8_t>(geometry.columns);
}

void TextScreen::PutChar(std::uint8_t byte) {
  lexdrill::PutChar(*this, byte);
}

void TextScreen::PutRun(std::string_view bytes) {
  lexdrill::PutRun(*this, bytes);
}

void ScreenSetup(TextScreen& screen, platform::ScreenSize geometry, int cursorRow,
                 int cursorColumn) {
  // Every row counts as changed against any frame drawn before.
  const std::uint64_t stamp = screen.cellStamp + 1;
  screen = TextScreen{};
  screen.cellStamp = stamp;
  screen.rowStamps.fill(stamp);
  // The grid must hold a window of at least one row above the key line.
  screen.geometry.columns = std::clamp(geometry.columns, 1, kMaxScreenColumns);
  screen.geometry.rows = std::clamp(geometry.rows, 2, kMaxScreenRows);
  screen.cells.fill(ScreenCell{0x20, kClearAttribute});
  screen.windowTop = 1;
  screen.windowBottom = screen.geometry.rows - 1;
  screen.keyLineOn = false;
  screen.cursorRow = std::clamp(cursorRow, 1, screen.geometry.rows);
  screen.cursorColumn = std::clamp(cursorColumn, 1, screen.geometry.columns);
  screen.scrollAtFirstUse = screen.cursorRow == screen.geometry.rows;
  if (screen.scrollAtFirstUse) --screen.cursorRow;
  screen.hardwareCursor = CursorShape::Hidden;
  screen.rememberedShapeValid = false;
  screen.rememberedShape = CursorShape::Hidden;
  screen.used = false;
  Touch(screen);
}

void ScreenFirstUse(TextScreen& screen) {
  if (screen.used) return;
  screen.used = true;
  if (screen.scrollAtFirstUse) ScrollWindow(screen);
}

ScreenCell& CellAt(TextScreen& screen, int row, int column) {
  screen.rowStamps[static_cast<std::size_t>(row - 1)] = ++screen.cellStamp;
  return screen.cells[CellIndex(Columns(screen), row, column)];
}

bool RowChangedSince(const TextScreen& screen, int row, std::uint64_t stamp) {
  return screen.rowStamps[static_cast<std::size_t>(row - 1)] > stamp;
}

bool InPendingWrap(const TextScreen& screen) {
  return screen.cursorColumn > Columns(screen);
}

void PutChar(TextScreen& screen, std::uint8_t byte) {
  ScreenFirstUse(screen);
  if (byte < 0x20 && ActOnControl(screen, byte)) {
    // After a control byte the hardware cursor stands hidden at the logical cursor.
    SetHardwareCursor(screen, CursorShape::Hidden);
    return;
  }
  WriteGlyph(screen, byte);
  HideIfShown(screen);
}

void PutRun(TextScreen& screen, std::string_view bytes) {
  if (bytes.empty()) return;
  ScreenFirstUse(screen);
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The longest stretch of bytes 20h and above that fits in the rest of the row goes straight
    // into the cells; the byte after it goes through PutChar. In PendingWrap there is no room,
    // so the next byte always goes through PutChar.
    const auto room =
        static_cast<std::size_t>(std::max(0, Columns(screen) - screen.cursorColumn + 1));
    std::size_t end = at;
    while (end < bytes.size() && end - at < room && static_cast<std::uint8_t>(bytes[end]) >= 0x20) {
      ++end;
    }
    if (end == at) {
      PutChar(screen, static_cast<std::uint8_t>(bytes[at]));
      ++at;
      continue;
    }
    ScreenCell* cell = &CellAt(screen, screen.cursorRow, screen.cursorColumn);
    for (std::size_t i = at; i < end; ++i) {
      *cell++ = ScreenCell{static_cast<std::uint8_t>(bytes[i]), kPrintAttribute};
    }
    screen.cursorColumn += static_cast<int>(end - at);
    Touch(screen);
    HideIfShown(screen);
    at = end;
  }
}

void ClearTextWindow(TextScreen& screen) {
  ScreenFirstUse(screen);
  for (int row = screen.windowTop; row <= screen.windowBottom; ++row)
    BlankRow(screen, row);
  RedrawKeyLine(screen);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.rememberedShapeValid = false;
  Touch(screen);
}

void RedrawKeyLine(TextScreen& screen) {
  ScreenFirstUse(screen);
  const int row = KeyLineRow(screen);
  BlankRow(screen, row);
  if (screen.keyLineOn) {
    // Each key shows as its number and its text in an 8-column cell (the texts are empty).
    const int keys = Columns(screen) / kKeyCellWidth;
    for (int key = 1; key <= keys; ++key) {
      const int first = (key - 1) * kKeyCellWidth + 1;
      int column = first;
      const auto put = [&](char c) {
        if (column < first + kKeyCellWidth)
          CellAt(screen, row, column++) = ScreenCell{static_cast<std::uint8_t>(c), kPrintAttribute};
      };
      if (key >= 10) put(static_cast<char>('0' + key / 10));
      put(static_cast<char>('0' + key % 10));
      for (const char c : kFunctionKeyTexts[static_cast<std::size_t>(key - 1)])
        put(c);
    }
  }
  Touch(screen);
}

void ToggleKeyLine(TextScreen& screen) {
  screen.keyLineOn = !screen.keyLineOn;
  RedrawKeyLine(screen);
}

void CursorBack(TextScreen& screen) {
  ScreenFirstUse(screen);
  if (screen.cursorColumn > 1) {
    screen.cursorColumn = std::min(screen.cursorColumn - 1, Columns(screen));
  } else if (screen.cursorRow > 1) {
    --screen.cursorRow;
    screen.cursorColumn = Columns(screen);
  }
  Touch(screen);
}

void CursorNextRow(TextScreen& screen) {
  screen.cursorColumn = 1;
  if (screen.cursorRow >= screen.windowBottom) {
    screen.cursorRow = screen.windowBottom;
  } else {
    ++screen.cursorRow;
  }
  Touch(screen);
}

void MoveCursorTo(TextScreen& screen, int row, int column) {
  ScreenFirstUse(screen);
  screen.cursorRow = std::clamp(row, 1, screen.geometry.rows);
  screen.cursorColumn = std::clamp(column, 1, Columns(screen) + 1);
  Touch(screen);
}

void ShowCursor(TextScreen& screen, CursorShape shape) {
  ScreenFirstUse(screen);
  SetHardwareCursor(screen, shape);
}

void HideCursor(TextScreen& screen) {
  ShowCursor(screen, CursorShape::Hidden);
}

void Bell(TextScreen& screen) {
  ++screen.pendingBells;
}

void TeletypeByte(TextScreen& screen, std::uint8_t byte) {
  ScreenFirstUse(screen);
  switch (byte) {
    case 0x0D:
      screen.cursorColumn = 1;
      Touch(screen);
      break;
    case 0x0A:
      // The column stays.
      RowDown(screen);
      Touch(screen);
      break;
    case 0x07:
      Bell(screen);
      break;
    default:
      WriteGlyph(screen, byte);
  }
}

void ScreenRestore(TextScreen& screen) {
  if (screen.keyLineOn) {
    screen.keyLineOn = false;
    BlankRow(screen, KeyLineRow(screen));
    Touch(screen);
  }
  screen.windowTop = 1;
  screen.windowBottom = screen.geometry.rows - 1;
  // A hidden start cursor comes back visible, with the overwrite shape.
  const CursorShape shape =
      screen.startShape == CursorShape::Hidden ? CursorShape::Overwrite : screen.startShape;
  SetHardwareCursor(screen, shape);
}

}  // namespace lexdrill
