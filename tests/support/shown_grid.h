// Whether a terminal model shows a text screen's grid: the renderer's tests and the bench's
// frame replay hold every frame to it. Pure, and without the test framework.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "models/code_page.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "support/vt_model.h"

namespace lexdrill::testing {

// The colours an attribute byte shows in: the adapter orders its colours blue-green-red, SGR
// red-green-blue. Without colours, the terminal's own.
inline VtCell ExpectedCell(ScreenCell cell, bool utf8, bool colours = true) {
  constexpr std::array<int, 8> kSgrColour{0, 4, 2, 6, 1, 5, 3, 7};
  VtCell expected;
  expected.glyph =
      utf8 ? GlyphOf(cell.character) : static_cast<char32_t>(AsciiFallback(cell.character));
  expected.foreground = colours ? kSgrColour[cell.attribute & 7] : kVtDefaultColour;
  expected.background = colours ? kSgrColour[(cell.attribute >> 4) & 7] : kVtDefaultColour;
  expected.bold = (cell.attribute & 0x08) != 0;
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

// What is wrong with the terminal as a view of the grid from grid row viewTop: a cell, the
// cursor, or a sequence the model did not understand; empty when nothing is. It must show the
// grid from its top-left corner and nothing beside or below it, and the cursor where the
// screen has it (one in PendingWrap, or beyond a narrower terminal, on the last column) in
// its shape, as the dialect tells it.
inline std::string GridMismatch(const TextScreen& screen, int viewTop, const VtModel& vt, bool utf8,
                                bool colours, vt::CursorDialect dialect) {
  if (!vt.unknown.empty()) return "first not interpreted: " + vt.unknown.front();
  if (screen.cursorRow < viewTop || screen.cursorRow >= viewTop + vt.rows) {
    return "the cursor's row " + std::to_string(screen.cursorRow) + " is out of the view from " +
           std::to_string(viewTop);
  }
  for (int row = 1; row <= vt.rows; ++row) {
    const int gridRow = viewTop + row - 1;
    for (int column = 1; column <= vt.columns; ++column) {
      const bool inGrid = gridRow <= screen.geometry.rows && column <= screen.geometry.columns;
      const VtCell expected =
          inGrid ? ExpectedCell(CellAt(screen, gridRow, column), utf8, colours) : VtCell{};
      if (VtCellAt(vt, row, column) != expected) {
        return "terminal row " + std::to_string(row) + ", column " + std::to_string(column) +
               "; the row shows\n" + VtRowText(vt, row);
      }
    }
  }
  const bool hidden = screen.hardwareCursor == CursorShape::Hidden;
  if (vt.cursorVisible == hidden) return hidden ? "the cursor shows" : "the cursor is hidden";
  if (hidden) return {};
  const int row = screen.cursorRow - viewTop + 1;
  const int column = std::min({screen.cursorColumn, screen.geometry.columns, vt.columns});
  if (vt.cursorRow != row || vt.cursorColumn != column) {
    return "the cursor at " + std::to_string(vt.cursorRow) + "," + std::to_string(vt.cursorColumn) +
           ", not " + std::to_string(row) + "," + std::to_string(column);
  }
  const bool overwrite = screen.hardwareCursor == CursorShape::Overwrite;
  const bool console = dialect == vt::CursorDialect::LinuxConsole;
  const int shape = console ? vt.consoleCursorSize : vt.cursorStyle;
  const int wanted = console ? (overwrite ? 2 : 4) : (overwrite ? 3 : 1);
  if (shape != wanted) return "the cursor's shape " + std::to_string(shape);
  return {};
}

}  // namespace lexdrill::testing
