// A pause of the whole program, for a fixed time.
#pragma once

#include <chrono>

namespace lexdrill::platform {

// Sleeps for about that long (a signal may end it early).
void Pause(std::chrono::milliseconds duration);

}  // namespace lexdrill::platform
