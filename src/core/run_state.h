// The run-time's own state: one instance for the whole run, owned by the run-time services.
// Other modules read it through these procedures; only the run-time services change it.
#pragma once

#include <cstdint>

namespace lexdrill {

// A point in the quiz's code, as an error report names it: segment and offset.
struct CodeAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The segment of the quiz's code unit; the offsets of its call sites are the drill's own.
inline constexpr std::uint16_t kQuizCodeSegment = 0x1000;

// The exit codes a run ends with, the one list of them.
namespace exit_code {
// The drill's end, a Break, a report in the short form, a system too old even for the report.
inline constexpr std::uint8_t kNormal = 0;
// A run that would have ended with kNormal but lost output, could not read its input, or could
// not set or give back a terminal's settings (said on standard error).
inline constexpr std::uint8_t kDeviceFault = 1;
// After an error report or a start-up layer error.
inline constexpr std::uint8_t kErrorReported = 255;
}  // namespace exit_code

// Number of the error or Break the program is ending with; 0 = none.
std::uint16_t PendingMessage();
void SetPendingMessage(std::uint16_t number);

// Value handed to the operating system at the end: kNormal at start, kErrorReported after an
// error report.
std::uint8_t ExitCode();
void SetExitCode(std::uint8_t code);

// On from the moment control passes into the quiz until the termination clean-up has run.
bool QuizActive();
void SetQuizActive(bool on);

// The drill records, before each call into the run-time, the point its call returns to, so
// that a report can name the call site of the failing operation.
void CallFrom(std::uint16_t returnOffset);
CodeAddress ReturnPoint();

// Whether an ErrorCatcher is installed.
bool CatcherInstalled();
void SetCatcherInstalled(bool on);

// On once the termination sequence has begun: an error raised by its clean-up ends the run
// with what is left of it.
bool Terminating();
void SetTerminating(bool on);

// Start-up: every item at its start value.
void ResetRunState();

}  // namespace lexdrill
