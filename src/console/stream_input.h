// Redirected standard input: one read request per byte, so that the stream is consumed exactly
// up to the carriage return that finishes a line.
#pragma once

#include <cstdint>
#include <optional>

namespace lexdrill {

struct StreamInput {
  int fd = 0;
};

// The next byte; nothing at the end of input (a failed read counts as the end, so it neither
// hangs nor repeats old input).
std::optional<std::uint8_t> ReadStreamByte(StreamInput& stream);

}  // namespace lexdrill
