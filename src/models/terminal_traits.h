// How the screen is drawn on a terminal: decided once, at start-up, from what the terminal's
// description says (platform/terminal_description.h) and what the environment asks.
#pragma once

#include <optional>
#include <string>

#include "models/vt_sequences.h"
#include "platform/terminal_description.h"

namespace lexdrill {

// What the environment says of the terminal and of the user's wishes.
struct TerminalEnvironment {
  const char* term = nullptr;  // the TERM entry; nullptr when there is none
  bool screenSession = false;  // STY is set: the run is inside GNU screen
  bool noColour = false;       // NO_COLOR is set and not empty
};

struct TerminalTraits {
  // The terminal cannot place the cursor (TERM=dumb, empty or unset, or a description without
  // cup): it gets plain lines, as a redirected stream does, and no escape sequence at all.
  bool linesOnly = false;
  // An erase (ED, EL, ECH, ICH, DCH, a scroll) fills with the pen's colours (bce); without it
  // the blanks take the terminal's own colours, and the drill's are written as blanks.
  bool eraseInPen = true;
  // Light grey on black; false: the terminal's own colours (NO_COLOR, or no colours described).
  bool colours = true;
  // The alternate screen entered at the take-over and left at the hand-back; empty when the
  // terminal has none.
  std::string enterAlternateScreen;
  std::string leaveAlternateScreen;
  // The drill draws on the terminal's main screen, above the scroll-back, where an erase of
  // the whole screen may move it into the scroll-back: the terminal has no alternate screen,
  // or it is GNU screen, whose altscreen is off by default.
  bool drawsOnMainScreen = false;
  vt::CursorDialect dialect = vt::CursorDialect::Decscusr;
  // The user's cursor style can be asked for (DECRQSS) and put back at the end: not on the
  // Linux console (it has its own default), nor inside GNU screen (it would ask the terminal
  // outside).
  bool asksCursorStyle = true;
};

// Without a description the terminal is taken for an xterm, as xterm's own description has
// it: erase in the pen's colours, light grey on black, its alternate screen. GNU screen counts as
// erasing in its own colours whatever TERM says (its defbce is off unless the user turns it
// on). The cursor shapes stay DECSCUSR for every TERM but the Linux console's.
TerminalTraits TraitsFor(const TerminalEnvironment& environment,
                         const std::optional<platform::TerminalDescription>& description);

// The TERM values that say there is no screen to draw on: none, empty, "dumb".
bool NamesDumbTerminal(const char* term);

}  // namespace lexdrill
