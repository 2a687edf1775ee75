// A model of an xterm-compatible terminal for tests: it interprets the bytes a program writes
// (glyphs as UTF-8, CR, LF, BS, HT, BEL, saving and restoring the cursor, tab stops and the CSI
// sequences of cursor movement, erasing, inserting and deleting characters, colours, the scroll
// region and the cursor's visibility and style, as xterm and as the Linux console set it) into
// a grid of cells. In front of it sits the tty's output processing, as far as it matters here:
// LF as CR LF (ONLCR), and tabs expanded into spaces (XTABS) by the tty's own column count.
//
// How far it is like a given terminal is set in the record: whether an erase fills with the
// pen's colours (back-colour erase) or the terminal's own, whether the alternate screen
// (DECSET 1049) is kept, ignored or not known at all, whether erasing the whole screen moves it
// into the scroll-back first, and whether the terminal answers the requests for its cursor
// style (DECRQSS) and its device attributes (DA1); the answers wait in `answers` for whoever
// plays the terminal to send them back. The main screen keeps a scroll-back: the rows that
// scroll off its top.
//
// Pure. Whatever it does not interpret is listed in `unknown`, so that tests can insist that
// nothing else was sent.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexdrill::testing {

inline constexpr int kVtDefaultColour = -1;  // the terminal's own colour, after ESC[0m

struct VtCell {
  char32_t glyph = U' ';
  int foreground = kVtDefaultColour;  // 0-7 as in SGR 30-37
  int background = kVtDefaultColour;  // 0-7 as in SGR 40-47
  bool bold = false;
  bool blink = false;
  bool operator==(const VtCell&) const = default;
};

// What the terminal does with DECSET 1049, the alternate screen: keeps a second screen (xterm,
// tmux), takes the sequence and ignores it (GNU screen with its altscreen off), or does not
// know it (the Linux console: it is listed as unknown).
enum class VtAlternateScreen { Kept, Ignored, Absent };

struct VtModel {
  int rows = 25;
  int columns = 80;
  std::vector<VtCell> cells;    // row-major: the screen shown
  bool backColourErase = true;  // erasing fills with the pen's colours; else with the own ones
  VtAlternateScreen alternateScreen = VtAlternateScreen::Kept;
  bool onAlternateScreen = false;
  std::vector<VtCell> mainCells;  // the main screen while the alternate one is shown
  // The main screen's scroll-back, oldest row first: every row a scroll of the whole screen
  // moves off its top. With clearsIntoHistory, as tmux (its scroll-on-clear) and GNU screen
  // have it, ED 2 and ED 0 from the first cell move the screen's rows into it first, down to
  // the last that is not blank in the terminal's own colours; erasing from anywhere else, or
  // row by row, does not.
  std::vector<std::vector<VtCell>> history;
  bool clearsIntoHistory = false;
  int titlesSaved = 0;  // XTWINOPS 22 less 23: the window titles pushed and not popped
  // The requests answered: DA1 (as ESC [ ? 62 ; 22 c), and DECRQSS for the cursor style (with
  // the style the terminal has, cursorStyle); the answers wait here, in order.
  bool answersAttributes = true;
  bool answersCursorStyle = false;
  std::string answers;
  // 1-based. After a glyph in the last column the cursor stays there with pendingWrap set;
  // the next glyph first starts a new row (autowrap).
  int cursorRow = 1;
  int cursorColumn = 1;
  bool pendingWrap = false;
  bool autowrap = true;
  bool lineFeedReturns = false;  // the tty's ONLCR: every LF arrives as CR LF
  // The tty's XTABS: every HT arrives as the blanks up to the tty's next multiple of eight, by
  // the tty's own count of the column: every printable byte counts one, escape sequences'
  // included (UTF-8 counts by its lead bytes), CR and the LF that returns set it to 0, BS takes
  // one off.
  bool tabsExpanded = false;
  int ttyColumn = 0;           // the tty's count, 0-based
  std::vector<bool> tabStops;  // per column (index 0 unused); every eighth column at first
  struct Saved {
    int row = 1;
    int column = 1;
    bool pendingWrap = false;
    VtCell pen;
  };
  // ESC 7; ESC 8 without one goes home with the default colours. Each screen has its own, as
  // in xterm and tmux: DECSET 1049 saves the main screen's, which DECSC on the alternate one
  // leaves alone. With sharedSaveSlot, as in libvterm (the terminal inside vim and neovim),
  // there is one slot: DECSC on the alternate screen overwrites what DECSET 1049 saved, and
  // leaving it puts that back.
  Saved saved;
  Saved otherScreenSaved;
  bool sharedSaveSlot = false;
  int scrollTop = 1;
  int scrollBottom = 25;
  bool cursorVisible = true;
  int cursorStyle = 0;  // the DECSCUSR parameter last received (0: the user's own, at first)
  // The Linux console's own cursor size (ESC [ ? n c) last received: 0 its default.
  int consoleCursorSize = 0;
  VtCell pen;  // colours for what is written and erased next (glyph unused)
  int bells = 0;
  std::vector<std::string> unknown;  // bytes and sequences not interpreted, as received

  // Parser state.
  int state = 0;
  std::string sequence;  // of a control sequence, or a control string (after ESC P)
  char32_t codePoint = 0;
  int utf8Remaining = 0;
};

VtModel MakeVtModel(int rows, int columns);
void Feed(VtModel& vt, std::string_view bytes);
// The window resized, as xterm takes it: the cells that still fit stay where they were, those
// that come in are blank in the terminal's own colours, new columns get a tab stop every eighth
// column, the scroll region is the whole screen again and the cursor stays within it.
void Resize(VtModel& vt, int rows, int columns);
const VtCell& VtCellAt(const VtModel& vt, int row, int column);  // 1-based
// The glyphs of a row as UTF-8, for failure messages.
std::string VtRowText(const VtModel& vt, int row);
// The glyphs of a row of cells (a row of the scroll-back) as UTF-8.
std::string VtCellsText(std::span<const VtCell> cells);
// How many rows of the screen and of the scroll-back show text.
int RowsShowing(const VtModel& vt, std::string_view text);
// What of the terminal's state differs, after a run, from the terminal it found: the cursor
// hidden or in another style than userStyle, the console's cursor size set, the pen or a cell
// not in the terminal's own colours, a scroll region set, the alternate screen or a window
// title left pushed. Empty when none does; the sequences it did not know (unknown) are not
// among them.
std::string HandBackStateFaults(const VtModel& vt, int userStyle = 0);

}  // namespace lexdrill::testing
