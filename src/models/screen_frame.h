// Bringing a terminal up to date with the text screen: the frame is the difference between
// the grid and what the terminal is known to show, as one run of bytes.
//
// Pure: it appends bytes to a string and keeps its own record of the terminal; the caller
// writes the bytes out in one write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "models/terminal_traits.h"
#include "models/text_screen.h"
#include "models/vt_sequences.h"
#include "platform/screen_size.h"

namespace lexdrill {

// The ways a frame saves bytes over the plain diff of the changed cells, as bits. A run takes
// them all; the bench's frame replay leaves each out in turn to measure what it saves.
namespace plan {
inline constexpr std::uint32_t kReplayScrolls = 1u << 0;    // the window's scrolls replayed
inline constexpr std::uint32_t kEraseFirst = 1u << 1;       // ESC[2J, then every glyph
inline constexpr std::uint32_t kEraseBelow = 1u << 2;       // ESC[J from the grid's blank tail
inline constexpr std::uint32_t kEraseBelowShown = 1u << 3;  // ... or from the first cell shown
inline constexpr std::uint32_t kRestoreCursor = 1u << 4;    // DECSC at the cursor's place, DECRC
inline constexpr std::uint32_t kEraseTail = 1u << 5;        // a row's blank tail by EL or ECH
inline constexpr std::uint32_t kShiftOne = 1u << 6;         // ICH or DCH of one cell
inline constexpr std::uint32_t kShiftMore = 1u << 7;        // of 2 to 8 cells
inline constexpr std::uint32_t kRewrite = 1u << 8;          // cells written again for a move
inline constexpr std::uint32_t kEvery = (1u << 9) - 1;
}  // namespace plan

// What the terminal shows, as far as the frames so far have told it. A record belongs to one
// text screen: it keeps the screen's cell stamp of its last frame.
struct ShownScreen {
  platform::ScreenSize size = kStandardScreen;  // the terminal's
  bool utf8 = true;                             // glyphs as UTF-8; else the ASCII fallback
  // How the terminal draws: cursor shapes, erasing in the pen's colours or its own, the
  // drill's colours, the alternate screen.
  TerminalTraits terminal;
  // The user's cursor style, as the terminal said (the DECSCUSR parameter), put back at the
  // end where the run changed it; none: the terminal's own default.
  std::optional<int> userCursorStyle;
  bool styleChanged = false;  // a cursor style went out since the take-over
  // The run's own screen is entered (the alternate one, where the terminal has one): at the
  // take-over, and again after a hand-back.
  bool ownScreen = false;
  // The tty turns every LF into CR LF (OPOST and ONLCR): a move down to column 1 is LF alone.
  // Without it LF goes out only from column 1, so that it lands there either way.
  bool lineFeedReturns = false;
  bool valid = false;  // false: nothing is known, the next frame draws everything
  // What the terminal shows at its row r, column c, for the part of the grid in view:
  // cells[CellIndex(kMaxScreenColumns, r, c)].
  std::array<ScreenCell, kMaxScreenColumns * kMaxScreenRows> cells{};
  int viewTop = 1;    // grid row shown on the terminal's first row
  int cursorRow = 0;  // the terminal's cursor, 1-based; 0 when not known
  // size.columns + 1: a glyph went into the last column and the cursor waits to wrap (it shows
  // on the last column).
  int cursorColumn = 0;
  CursorShape cursor = CursorShape::Hidden;
  bool cursorKnown = false;  // visibility and shape as recorded above
  // The cursor style last sent (Overwrite or Insert); Hidden when none is known. Kept apart
  // from the visibility so that hiding and showing again does not send the style again.
  CursorShape style = CursorShape::Hidden;
  std::uint32_t scrollCount = 0;       // the screen's scroll count when last drawn
  std::uint64_t drawnStamp = 0;        // the screen's cell stamp when last drawn
  std::uint32_t plans = plan::kEvery;  // the ways of saving bytes a frame may take
};

// The first use of the terminal: its alternate screen entered where it has one, attributes set
// to light grey on black and the whole visible area blanked, so nothing of earlier output stays
// beside the grid. Records a blank screen (one in the terminal's own colours, to be painted,
// where an erase does not fill with the pen's). The terminal's tab stops and its autowrap are
// left as they are: no frame writes a glyph after one in the last column.
void TakeOverTerminal(const TextScreen& screen, ShownScreen& shown, platform::ScreenSize size,
                      bool utf8, std::string& out);

// Appends what changed since the last frame: cells, cursor place, visibility and shape. Only
// the rows the screen stamped since then are compared, unless the record was forgotten or the
// view moved.
void RenderFrame(const TextScreen& screen, ShownScreen& shown, std::string& out);

// Forgets what the terminal shows (after a resize, or when the program was stopped and
// continued), so that the next frame draws the whole screen again.
void InvalidateShown(ShownScreen& shown, platform::ScreenSize size);

enum class HandBackForm : std::uint8_t {
  Normal,      // at the end of the run
  FromSignal,  // kept ready for a signal handler: the scroll region reset too, since a frame
               // may have been cut short anywhere
};

// The bytes that hand the terminal back, the same on every terminal: the pen reset, the run's
// screen erased in place in the terminal's own colours (none of it goes into a scroll-back),
// the alternate screen left (so that what the terminal showed before the run comes back), and
// the last screen's words written in the terminal's own colours (AppendLastWords); then the
// user's cursor style where the run changed it, and the cursor visible. Where the terminal has
// no alternate screen, or ignores it, the words stand alone on the erased screen, so that
// nothing shows twice. Where the record has the terminal showing the user's screen again (a
// signal's hand-back gave it back), the run's own screen is entered first. The normal form
// does not show a cursor the record has as shown. Pure: the record is not changed.
void AppendHandBack(const TextScreen& screen, const ShownScreen& shown, HandBackForm form,
                    std::string& out);

// The last screen's words: its rows from the first to the last that holds a glyph that is not
// a blank (the key line left out), each without its trailing blanks and ended by a line end,
// from where the cursor stands; the shell's prompt comes after them.
void AppendLastWords(const TextScreen& screen, const ShownScreen& shown, std::string& out);

// The hand-back at the end of the run, after which nothing of what the terminal shows is
// known any more.
void HandBackTerminal(const TextScreen& screen, ShownScreen& shown, std::string& out);

}  // namespace lexdrill
