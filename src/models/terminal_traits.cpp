#include "models/terminal_traits.h"

#include <cstring>

namespace lexdrill {
namespace {

// SGR 30-37 and 40-47 name eight colours.
constexpr int kColoursNeeded = 8;

// xterm's alternate screen, as its description has it (smcup and rmcup): the window's titles
// are pushed and popped around it.
constexpr const char* kXtermEnterAlternateScreen = "\x1b[?1049h\x1b[22;0;0t";
constexpr const char* kXtermLeaveAlternateScreen = "\x1b[?1049l\x1b[23;0;0t";

}  // namespace

bool NamesDumbTerminal(const char* term) {
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

TerminalTraits TraitsFor(const TerminalEnvironment& environment,
                         const std::optional<platform::TerminalDescription>& description) {
  TerminalTraits traits;
  traits.dialect = vt::CursorDialectFor(environment.term);
  if (NamesDumbTerminal(environment.term) || (description && !description->placesCursor)) {
    traits.linesOnly = true;
    traits.eraseInPen = false;
    traits.colours = false;
    traits.asksCursorStyle = false;
    return traits;
  }
  if (description) {
    traits.eraseInPen = description->backColourErase;
    traits.colours = description->colours >= kColoursNeeded;
    traits.enterAlternateScreen = description->enterAlternateScreen;
    traits.leaveAlternateScreen = description->leaveAlternateScreen;
  } else {
    traits.enterAlternateScreen = kXtermEnterAlternateScreen;
    traits.leaveAlternateScreen = kXtermLeaveAlternateScreen;
  }
  traits.drawsOnMainScreen = traits.enterAlternateScreen.empty() || environment.screenSession;
  if (environment.screenSession) traits.eraseInPen = false;
  if (environment.noColour) traits.colours = false;
  // In the terminal's own colours the pen is the terminal's too: every erase gives what is
  // wanted, with back-colour erase or without.
  if (!traits.colours) traits.eraseInPen = true;
  // GNU screen hands a control string on to the terminal it runs in, which would answer for
  // itself (and may take the string's end for more of it): it is not asked.
  traits.asksCursorStyle =
      traits.dialect == vt::CursorDialect::Decscusr && !environment.screenSession;
  return traits;
}

}  // namespace lexdrill
