#include "platform/terminal_description.h"

#include <dlfcn.h>

#include <cstring>

// Last: the terminfo headers define every capability's name as a macro (curses.h declares
// use_extended_names, which the terminfo library holds). Only their declarations are used: the
// library itself is loaded at run time.
#if LEXDRILL_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace lexdrill::platform {
namespace {

// A capability string longer than this is no sequence for entering a screen.
constexpr std::size_t kLongestCapability = 128;

#if LEXDRILL_TERMINFO
// The library's functions the description is read with, looked up once it is loaded.
struct Terminfo {
  decltype(&use_extended_names) useExtendedNames;
  decltype(&setupterm) setUpTerm;
  decltype(&tigetflag) flag;
  decltype(&tigetnum) number;
  decltype(&tigetstr) string;
  decltype(&set_curterm) setCurrent;
  decltype(&del_curterm) free;
};

template <class Function>
bool LookUp(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

bool LookUpAll(void* library, Terminfo& t) {
  return LookUp(library, "use_extended_names", t.useExtendedNames) &&
         LookUp(library, "setupterm", t.setUpTerm) && LookUp(library, "tigetflag", t.flag) &&
         LookUp(library, "tigetnum", t.number) && LookUp(library, "tigetstr", t.string) &&
         LookUp(library, "set_curterm", t.setCurrent) && LookUp(library, "del_curterm", t.free);
}

// tigetstr's answer when the entry has no such string, or the name is no string capability.
std::string StringCapability(const Terminfo& t, const char* name) {
  const char* value = t.string(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  if (std::strlen(value) > kLongestCapability) return {};
  return WithoutPadding(value);
}

std::optional<TerminalDescription> Describe(const Terminfo& t, const char* term) {
  // Only the standard capabilities are wanted: the terminal-specific ones are not read in.
  t.useExtendedNames(false);
  // With an error pointer, a type the database does not know is an answer, not a message and
  // an exit. No terminal is handed over (-1): the library only reads the description, and
  // neither asks a terminal nor keeps its settings.
  int error = 0;
  if (t.setUpTerm(term, -1, &error) != 0) return std::nullopt;
  TerminalDescription description;
  description.backColourErase = t.flag("bce") > 0;
  description.placesCursor = !StringCapability(t, "cup").empty();
  description.enterAlternateScreen = StringCapability(t, "smcup");
  description.leaveAlternateScreen = StringCapability(t, "rmcup");
  if (description.enterAlternateScreen.empty() || description.leaveAlternateScreen.empty()) {
    description.enterAlternateScreen.clear();
    description.leaveAlternateScreen.clear();
  }
  const int colours = t.number("colors");
  description.colours = colours >= 0 ? colours : -1;
  t.free(t.setCurrent(nullptr));
  return description;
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
  // A system without the library has no description to give. The library stays loaded: its
  // unloading would only cost the run's start-up the time it takes.
  void* library = dlopen(LEXDRILL_TINFO_SONAME, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  Terminfo terminfo{};
  if (!LookUpAll(library, terminfo)) return std::nullopt;
  return Describe(terminfo, term);
#else
  (void)term;
  return std::nullopt;
#endif
}

}  // namespace lexdrill::platform
