// What the system's terminal database (terminfo) says of a terminal type: the few facts the
// screen needs, read once and kept as a plain record. The program decides what to do with
// them (models/terminal_traits.h).
#pragma once

#include <optional>
#include <string>

namespace lexdrill::platform {

struct TerminalDescription {
  bool backColourErase = false;  // bce: an erase fills with the current background colour
  bool placesCursor = false;     // cup: the cursor can be put at any row and column
  // smcup and rmcup, the alternate screen entered and left, with any padding taken out; empty
  // when the description has none (both are kept only together).
  std::string enterAlternateScreen;
  std::string leaveAlternateScreen;
  int colours = -1;  // colors; -1 when the description gives none
};

// The description of terminal type term (the TERM entry), read with the system's terminfo
// library, loaded for it; nothing when the database has none, when the library is not there, or
// when the build reads no database (LEXDRILL_TERMINFO off). Touches no terminal, never writes,
// never ends the process.
std::optional<TerminalDescription> DescribeTerminal(const char* term);

// A capability string without its padding ($<5>, $<2*/>): the delays a slow terminal needed,
// which no terminal of the program's kind does.
std::string WithoutPadding(const char* capability);

}  // namespace lexdrill::platform
