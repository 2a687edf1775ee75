#include "models/terminal_traits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lexdrill {
namespace {

using platform::TerminalDescription;

// The facts the system's database gives for a few terminal types.
TerminalDescription Xterm() {
  return {true, true, "\x1b[?1049h\x1b[22;0;0t", "\x1b[?1049l\x1b[23;0;0t", 8};
}
TerminalDescription Screen() {
  return {false, true, "\x1b[?1049h", "\x1b[?1049l", 8};
}
TerminalDescription LinuxConsole() {
  return {true, true, "", "", 8};
}
TerminalDescription Dumb() {
  return {false, false, "", "", -1};
}
TerminalDescription Vt100() {
  return {false, true, "", "", -1};
}

// The traits as words, in this order: lines (lines only), erase (erasing in the pen's colours),
// colours, alternate (an alternate screen), main (drawn on the main screen), console (the Linux
// console's cursor sequence), asks (the user's cursor style is asked for).
std::string Words(const TerminalTraits& traits) {
  std::string words;
  const auto add = [&](bool on, const char* word) {
    if (!on) return;
    if (!words.empty()) words += ' ';
    words += word;
  };
  add(traits.linesOnly, "lines");
  add(traits.eraseInPen, "erase");
  add(traits.colours, "colours");
  add(!traits.enterAlternateScreen.empty() && !traits.leaveAlternateScreen.empty(), "alternate");
  add(traits.drawsOnMainScreen, "main");
  add(traits.dialect == vt::CursorDialect::LinuxConsole, "console");
  add(traits.asksCursorStyle, "asks");
  return words;
}

struct Case {
  const char* name;
  // Filled by position: the terminal type, then the GNU screen flag, then the NO_COLOR flag.
  // Values left out of a case keep their defaults.
  TerminalEnvironment environment;
  std::optional<TerminalDescription> description;
  const char* traits;
};

TEST(TerminalTraitsTest, FromTheDescriptionAndTheEnvironment) {
  const std::vector<Case> cases = {
      {"xterm", {"xterm"}, Xterm(), "erase colours alternate asks"},
      {"screen, as tmux sets it", {"screen"}, Screen(), "colours alternate asks"},
      {"GNU screen: STY", {"xterm", true}, Xterm(), "colours alternate main"},
      {"linux", {"linux"}, LinuxConsole(), "erase colours main console"},
      {"NO_COLOR: erasing in the own colours",
       {"screen", false, true},
       Screen(),
       "erase alternate asks"},
      {"no colours described", {"vt100"}, Vt100(), "erase main asks"},
      {"no description: as an xterm", {"unknown"}, std::nullopt, "erase colours alternate asks"},
      {"no description, GNU screen", {"unknown", true}, std::nullopt, "colours alternate main"},
      {"dumb", {"dumb"}, Dumb(), "lines"},
      {"dumb without a description", {"dumb"}, std::nullopt, "lines"},
      {"a type without cup", {"glass-tty"}, Dumb(), "lines"},
      {"TERM empty", {""}, std::nullopt, "lines"},
      {"TERM unset", {nullptr}, std::nullopt, "lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Words(TraitsFor(c.environment, c.description)), c.traits);
  }
}

}  // namespace
}  // namespace lexdrill
