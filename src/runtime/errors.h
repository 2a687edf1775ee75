// Raising run-time errors by number, Break, and the closing prompt.
#pragma once

#include <cstdint>

namespace lexdrill {

// Error numbers the system raises (the bare numbers of run-time errors).
namespace error {
inline constexpr std::uint16_t kSyntax = 2;
inline constexpr std::uint16_t kOutOfData = 4;
inline constexpr std::uint16_t kIllegalFunctionCall = 5;
inline constexpr std::uint16_t kOverflow = 6;
inline constexpr std::uint16_t kDivisionByZero = 11;
inline constexpr std::uint16_t kTypeMismatch = 13;
inline constexpr std::uint16_t kOutOfStringSpace = 14;
inline constexpr std::uint16_t kStringFormulaTooComplex = 16;
inline constexpr std::uint16_t kInputPastEnd = 62;
}  // namespace error

// What an installed ErrorCatcher receives instead of a report. RaiseError throws it.
struct CaughtError {
  std::uint16_t number;
};

// Installed around one step (the item conversion of InputItems): while it is installed, and
// the quiz is running, RaiseError throws a CaughtError instead of reporting. The catcher
// removes itself when it catches, and when it goes out of scope.
class ErrorCatcher {
 public:
  ErrorCatcher();
  ~ErrorCatcher();
  ErrorCatcher(const ErrorCatcher&) = delete;
  ErrorCatcher& operator=(const ErrorCatcher&) = delete;
};

// Reports the error and ends the run, or hands the number to an installed ErrorCatcher.
[[noreturn]] void RaiseError(std::uint16_t number);

// Start-up layer error k: CR LF "run-time error " and message 0x9A00 + k; exit code 255.
// Before the terminal has been changed (the first start-up steps) it ends the process at once.
[[noreturn]] void StartupLayerError(std::uint8_t k);

// The Break key was read by the line editor: "*Break*" and the end of the run, exit code 0.
[[noreturn]] void BreakProgram();

// The closing prompt after an error or a Break, with both standard streams on the console.
void WaitBeforeExit();

}  // namespace lexdrill
