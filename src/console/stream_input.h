// Redirected standard input: one read request per byte, so that the stream is consumed exactly
// up to the carriage return that finishes a line.
#pragma once

#include <cstdint>
#include <optional>

#include "models/text_screen.h"

namespace lexdrill {

struct StreamInput {
  int fd = 0;
  bool neverWaits = false;  // a regular file: no read of it waits, so none is asked about
  // A terminal read in its own line mode: an interrupt (Ctrl+C there) reads as the byte 03h,
  // Break.
  bool interruptIsBreak = false;
};

// The cursor to show on the screen while a read waits for its byte.
struct WaitingCursorOn {
  TextScreen* screen = nullptr;
  CursorShape shape = CursorShape::Overwrite;
};

// The next byte; nothing at the end of input. A failed read ends the input too, so that it
// neither hangs nor repeats old input, and is kept to be said at the end of the run. Before a
// read that would wait, the screen is brought up to date, with the cursor shown when one is
// given.
std::optional<std::uint8_t> ReadStreamByte(StreamInput& stream,
                                           const WaitingCursorOn* cursor = nullptr);

}  // namespace lexdrill
