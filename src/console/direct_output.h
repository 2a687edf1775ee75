// The direct console output: reports, "*Break*", the closing prompt and the bell go out byte by
// byte here, not through the console operations.
#pragma once

#include <cstdint>
#include <string_view>

namespace lexdrill {

// Into standard output while it is redirected (and before the devices are chosen), a failed
// write kept as the stream's are; onto the screen at the logical cursor while it is the
// console.
void DirectOutputByte(std::uint8_t byte);
void DirectOutputText(std::string_view bytes);

// The bell, through the same path.
void SoundBell();

}  // namespace lexdrill
