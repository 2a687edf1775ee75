// The end of the run: the closing prompt when something went wrong, the screen and the
// system settings handed back, and the process ended with the exit code.
#pragma once

#include <cstdint>

namespace lexdrill {

// The drill's last operation: a normal end, exit code 0.
[[noreturn]] void EndProgram();

[[noreturn]] void Terminate(std::uint8_t exitCode);

}  // namespace lexdrill
