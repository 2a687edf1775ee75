// The end of the run: the closing prompt when something went wrong, the screen and the
// system settings handed back, what went wrong with the streams or the terminals said on
// standard error, and the process ended with the exit code (1 instead of 0 after such a fault).
#pragma once

#include <cstdint>

namespace lexdrill {

// The drill's last operation: a normal end, exit code 0.
[[noreturn]] void EndProgram();

[[noreturn]] void Terminate(std::uint8_t exitCode);

}  // namespace lexdrill
