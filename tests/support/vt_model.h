// A model of an xterm-compatible terminal for tests: it interprets the bytes a program writes
// (glyphs as UTF-8, CR, LF, BS, HT, BEL, saving and restoring the cursor, tab stops and the CSI
// sequences of cursor movement, erasing, inserting and deleting characters, colours, the scroll
// region and the cursor's visibility and style, as xterm and as the Linux console set it) into
// a grid of cells. In front of it sits the tty's output processing, as far as it matters here:
// LF as CR LF (ONLCR), and tabs expanded into spaces (XTABS) by the tty's own column count.
//
// How far it is like a given terminal is set in the record: whether an erase fills with the
// pen's colours (back-colour erase) or the terminal's own, whether the alternate screen
// (DECSET 1049) is kept, ignored or not known at all, and whether the terminal answers the
// requests for its cursor style (DECRQSS), its tab stops (DECTABSR) and its device attributes
// (DA1); the answers wait in `answers` for whoever plays the terminal to send them back.
//
// Pure. Whatever it does not interpret is listed in `unknown`, so that tests can insist that
// nothing else was sent.
#pragma once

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
  int titlesSaved = 0;            // XTWINOPS 22 less 23: the window titles pushed and not popped
  // The requests answered: DA1 (as ESC [ ? 62 ; 22 c), DECRQSS for the cursor style (with
  // the style the terminal has, cursorStyle) and DECTABSR (with the tab stops it has); the
  // answers wait here, in order.
  bool answersAttributes = true;
  bool answersCursorStyle = false;
  bool answersTabStops = false;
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
  // leaves alone.
  Saved saved;
  Saved otherScreenSaved;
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
const VtCell& VtCellAt(const VtModel& vt, int row, int column);  // 1-based
// The glyphs of a row as UTF-8, for failure messages.
std::string VtRowText(const VtModel& vt, int row);

}  // namespace lexdrill::testing
