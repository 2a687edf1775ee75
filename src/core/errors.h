// Raising run-time errors by number, and the Break key.
//
// Every operation that cannot go on calls RaiseError. While an ErrorCatcher is installed (and
// the quiz runs) the error goes to it; otherwise it goes to the ending that start-up installed,
// which writes the report and ends the run. The endings live above the console; this layer only
// knows that they do not return, so that every leaf can fail without depending on the report.
#pragma once

#include <cstdint>

#include "core/message_table.h"  // the error numbers by name
#include "core/run_state.h"

namespace lexdrill {

// A raised error: its message number (the bare error number for run-time errors) and the
// point in the quiz's code whose call failed. An installed ErrorCatcher receives it thrown.
struct RuntimeError {
  std::uint16_t number = 0;
  CodeAddress location;
};

// Installed around one step (the item conversion of InputItems): while it is installed, and
// the quiz is running, RaiseError throws the RuntimeError instead of ending the run. The
// catcher removes itself when it catches, and when it goes out of scope.
class ErrorCatcher {
 public:
  ErrorCatcher();
  ~ErrorCatcher();
  ErrorCatcher(const ErrorCatcher&) = delete;
  ErrorCatcher& operator=(const ErrorCatcher&) = delete;
};

// Where raised errors and the Break key end the run: the report and "*Break*" with the
// termination after them. Neither returns.
struct Endings {
  void (*error)(RuntimeError raised) = nullptr;
  void (*breakKey)() = nullptr;
};

// Start-up installs the program's endings. Until then (and in builds without them: the unit
// tests of the lower layers) an error or Break ends the process with exit code 255 at once.
void InstallEndings(Endings endings);

// Hands the error to an installed ErrorCatcher, or to the installed ending.
[[noreturn]] void RaiseError(std::uint16_t number);

// The Break key was read by the line editor: to the installed Break ending.
[[noreturn]] void BreakProgram();

}  // namespace lexdrill
