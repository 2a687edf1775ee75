// The character-cell text screen: a grid of cells, a logical cursor with deferred wrap, a
// scrolling text window and a key line on the last row.
//
// This is a pure model: it knows nothing of terminals or file descriptors. The terminal side
// (screen_frame, screen_host) reads the grid after the fact and brings the terminal up to
// date. The bell is counted here and sounded by whoever owns the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/output_device.h"
#include "platform/screen_size.h"

namespace lexdrill {

inline constexpr std::uint8_t kPrintAttribute = 0x07;  // light grey on black
inline constexpr std::uint8_t kClearAttribute = 0x07;

// The geometries: 80 columns, or 40 on a narrower terminal; 25 rows, or where the terminal has
// that many the 43 of the EGA's tall text mode (the VGA has it too) or the 50 of the VGA's.
inline constexpr int kWideColumns = 80;
inline constexpr int kNarrowColumns = 40;
inline constexpr int kStandardRows = 25;
inline constexpr int kEgaRows = 43;
inline constexpr int kVgaRows = 50;
inline constexpr int kMaxScreenColumns = kWideColumns;
inline constexpr int kMaxScreenRows = kVgaRows;
// 80 by 25: the screen's geometry and the terminal's size until a terminal says otherwise.
inline constexpr platform::ScreenSize kStandardScreen{kStandardRows, kWideColumns};

// Where row, column (1-based) lies in a grid of `columns` columns kept row by row: the screen's
// cells and the renderer's record of the terminal's.
constexpr std::size_t CellIndex(int columns, int row, int column) {
  return static_cast<std::size_t>((row - 1) * columns + (column - 1));
}

struct ScreenCell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = kClearAttribute;
  bool operator==(const ScreenCell&) const = default;
};

// The hardware cursor: hidden, or shown with one of the two shapes of the line editor.
enum class CursorShape : std::uint8_t { Hidden, Overwrite, Insert };

struct TextScreen final : OutputDevice {
  // Kept for the run: ScreenSetup holds it to kMaxScreenColumns and kMaxScreenRows.
  platform::ScreenSize geometry = kStandardScreen;
  std::array<ScreenCell, kMaxScreenColumns * kMaxScreenRows> cells{};  // row-major, used part
  // Logical cursor, 1-based. Column == columns + 1 is PendingWrap: a glyph has just been
  // written in the last column and the new row has not been started yet.
  int cursorRow = 1;
  int cursorColumn = 1;
  int windowTop = 1;  // the text window: rows windowTop..windowBottom, all columns
  int windowBottom = kStandardRows - 1;
  bool keyLineOn = false;
  CursorShape hardwareCursor = CursorShape::Hidden;  // shown at the logical cursor unless hidden
  CursorShape startShape = CursorShape::Overwrite;  // the shape found at start, put back at the end
  bool rememberedShapeValid = false;                // an unchanged shape is not sent again
  CursorShape rememberedShape = CursorShape::Hidden;
  bool scrollAtFirstUse = false;  // the cursor started on the last row
  bool used = false;              // ScreenFirstUse has run
  int pendingBells = 0;           // bells sounded and not yet taken by the screen's owner
  std::uint32_t scrollCount = 0;  // window scrolls so far; the terminal side replays them
  std::uint32_t changeCount = 0;  // grows with every change of cells, cursor or shape
  // Which rows' cells changed, and when: every write to a row's cells stamps the row with the
  // next value of cellStamp. A frame drawn at stamp s need only look at the rows stamped after
  // s. The stamps never go back, not even across ScreenSetup.
  std::uint64_t cellStamp = 0;
  std::array<std::uint64_t, kMaxScreenRows> rowStamps{};

  // OutputDevice
  std::uint8_t CurrentColumn() const override;
  std::uint8_t LineWidth() const override;
  void PutChar(std::uint8_t byte) override;
  void PutRun(std::string_view bytes) override;
};

// Start-up: adopts the geometry and the cursor found at start (1-based); nothing is drawn yet.
// A cursor on the last row moves one row up and marks the window to scroll at the first use.
// Everything else starts afresh.
void ScreenSetup(TextScreen& screen, platform::ScreenSize geometry, int cursorRow,
                 int cursorColumn);

// Runs once, before the first cell write, clear or cursor update (the operations below call it).
void ScreenFirstUse(TextScreen& screen);

// 1-based. The writable form counts as a write: it stamps the row as changed. The other is read
// for every cell of every frame.
ScreenCell& CellAt(TextScreen& screen, int row, int column);
inline const ScreenCell& CellAt(const TextScreen& screen, int row, int column) {
  return screen.cells[CellIndex(screen.geometry.columns, row, column)];
}
// Whether a cell of the row (1-based) was written after the screen's cellStamp was `stamp`.
bool RowChangedSince(const TextScreen& screen, int row, std::uint64_t stamp);
bool InPendingWrap(const TextScreen& screen);

// The bytes PutChar acts on instead of showing their glyphs: the bell, tab, the new rows, the
// home and clear bytes and the four cursor moves.
bool IsScreenControl(std::uint8_t byte);

void PutChar(TextScreen& screen, std::uint8_t byte);
void PutRun(TextScreen& screen, std::string_view bytes);
void ClearTextWindow(TextScreen& screen);
void RedrawKeyLine(TextScreen& screen);
void ToggleKeyLine(TextScreen& screen);
void CursorBack(TextScreen& screen);
void CursorNextRow(TextScreen& screen);
// Puts the logical cursor at row, column (1-based; column may be columns + 1, PendingWrap).
void MoveCursorTo(TextScreen& screen, int row, int column);
void ShowCursor(TextScreen& screen, CursorShape shape);
void HideCursor(TextScreen& screen);
void Bell(TextScreen& screen);

// One byte of the direct console output (reports, the closing prompt) at the logical cursor:
// carriage return goes to column 1, line feed one row down (scrolling the window at its
// bottom), bell sounds, every other byte is a glyph.
void TeletypeByte(TextScreen& screen, std::uint8_t byte);

// Termination: the key line is switched off and blanked, the cursor shape found at start is
// shown at the logical cursor.
void ScreenRestore(TextScreen& screen);

}  // namespace lexdrill
