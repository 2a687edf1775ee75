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
  // The user's tab stops, as the terminal said, put back at the end where the run changed
  // them; none: not known, and left as the run set them.
  std::optional<vt::TabStops> userTabStops;
  // The run's own screen is entered (the alternate one, where the terminal has one): at the
  // take-over, and again after a hand-back.
  bool ownScreen = false;
  // The tty turns every LF into CR LF (OPOST and ONLCR): a move down to column 1 is LF alone.
  // Without it LF goes out only from column 1, so that it lands there either way.
  bool lineFeedReturns = false;
  bool valid = false;  // false: nothing is known, the next frame draws everything
  // What the terminal shows at its row r, column c, for the part of the grid in view:
  // cells[(r - 1) * kMaxScreenColumns + c - 1].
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
  std::uint32_t scrollCount = 0;  // the screen's scroll count when last drawn
  std::uint64_t drawnStamp = 0;   // the screen's cell stamp when last drawn
  bool tabStopsSet = false;       // the run has put a tab stop on every eighth column
};

// The first use of the terminal: its alternate screen entered where it has one, attributes set
// to light grey on black and the whole visible area blanked, so nothing of earlier output stays
// beside the grid; autowrap on. Records a blank screen (one in the terminal's own colours, to
// be painted, where an erase does not fill with the pen's). The terminal's tab stops are left
// alone until the key line is first shown: then a tab stop goes on every eighth column (9, 17,
// ...) across the terminal's width and on no other, which is what terminals start with, and
// stays after the run.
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

// The bytes that hand the terminal back, the same on every terminal: the pen reset, the user's
// tab stops where the run changed them and the terminal said what they were, the run's screen
// erased in the terminal's own colours, the alternate screen left (so that what the terminal
// showed before the run comes back), and the last screen's words written in the terminal's own
// colours (AppendLastWords); then the user's cursor style where the run changed it, and the
// cursor visible. Where the terminal has no alternate screen, or ignores it, the words stand alone
// on the erased screen, so that nothing shows twice. The normal form does not show a cursor
// the record has as shown. Pure: the record is not changed.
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
