// Everything between the program's start and the drill's first operation.
#pragma once

#include <string_view>

#include "core/single.h"
#include "lists/word_list.h"
#include "models/terminal_traits.h"
#include "platform/system_version.h"

namespace lexdrill {

enum class VersionVerdict { Run, EndAtOnce, TooOld };

// Major version below 2: end at once, writing nothing; below 2.10: start-up layer error 4.
VersionVerdict CheckSystemVersion(platform::SystemVersion version);

// Start-up's first step on that verdict: the end at once (exit code 0), the report and the end
// with exit code 255, or nothing (the run goes on).
void EndIfSystemTooOld(platform::SystemVersion version);

// The value of the first environment entry that begins with name ("TERM=", say), or nullptr.
const char* FindEntry(char** environment, std::string_view name);

// What the environment says of the terminal: TERM, STY (GNU screen), NO_COLOR (set and not
// empty: the terminal's own colours).
TerminalEnvironment TerminalEnvironmentOf(char** environment);

// The environment entry "NO87=": whether it is there, and its value from the first non-blank.
struct No87Entry {
  bool present = false;
  const char* value = nullptr;  // empty when the value is empty or blanks only
};
No87Entry FindNo87(char** environment);

// Who does the arithmetic: software with NO87 present (whatever its value), else the 80-bit
// unit where the build has one, else software.
ArithmeticUnit ArithmeticFor(const No87Entry& no87);

// Runs start-up in order and passes control to the drill, on the word list when there is one
// (else the built-in vocabulary); never returns.
[[noreturn]] void StartUp(char** environment, const WordList* list = nullptr);

}  // namespace lexdrill
