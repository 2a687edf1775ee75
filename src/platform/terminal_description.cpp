#include "platform/terminal_description.h"

#include <cstring>

// Last: the terminfo headers define every capability's name as a macro (curses.h declares
// use_extended_names, which the terminfo library holds).
#if LEXDRILL_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace lexdrill::platform {
namespace {

// A capability string longer than this is no sequence for entering a screen.
constexpr std::size_t kLongestCapability = 128;

#if LEXDRILL_TERMINFO
// tigetstr's answer when the entry has no such string, or the name is no string capability.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  if (std::strlen(value) > kLongestCapability) return {};
  return WithoutPadding(value);
}
#endif

}  // namespace

std::string WithoutPadding(const char* capability) {
  std::string bytes;
  for (const char* c = capability; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        c = end;
        continue;
      }
    }
    bytes += *c;
  }
  return bytes;
}

std::optional<TerminalDescription> DescribeTerminal(const char* term) {
#if LEXDRILL_TERMINFO
  if (term == nullptr || *term == '\0') return std::nullopt;
  // Only the standard capabilities are wanted: the terminal-specific ones are not read in.
  use_extended_names(false);
  // With an error pointer, a type the database does not know is an answer, not a message and
  // an exit. No terminal is handed over (-1): the library only reads the description, and
  // neither asks a terminal nor keeps its settings.
  int error = 0;
  if (setupterm(term, -1, &error) != 0) return std::nullopt;
  TerminalDescription description;
  description.backColourErase = tigetflag("bce") > 0;
  description.placesCursor = !StringCapability("cup").empty();
  description.enterAlternateScreen = StringCapability("smcup");
  description.leaveAlternateScreen = StringCapability("rmcup");
  if (description.enterAlternateScreen.empty() || description.leaveAlternateScreen.empty()) {
    description.enterAlternateScreen.clear();
    description.leaveAlternateScreen.clear();
  }
  const int colours = tigetnum("colors");
  description.colours = colours >= 0 ? colours : -1;
  del_curterm(cur_term);
  return description;
#else
  (void)term;
  return std::nullopt;
#endif
}

}  // namespace lexdrill::platform
