// Turning the bytes a terminal sends into keys: an incremental parser that does no I/O.
//
// Bytes are fed as they arrive, in any pieces; complete keys are taken out one at a time.
// When the bytes so far are the start of a longer sequence (a lone Esc, a partial escape
// sequence or UTF-8 character), the decoder waits: the caller tells it how much time has
// passed, and once kEscapeWait has gone by without the rest, the bytes are decided as they
// stand. Feeding a sequence whole or byte by byte gives the same keys.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "models/key_code.h"

namespace lexdrill {

inline constexpr std::chrono::milliseconds kEscapeWait{40};

// What the terminal answers to the queries sent to it at the take-over: its cursor style
// (DECRQSS for DECSCUSR), then its device attributes (DA1), which every VT-style terminal
// answers and which therefore end the answers. While they are expected, answers are taken out
// of the bytes and never become keys, however late they come.
struct TerminalAnswers {
  bool expected = false;
  std::optional<int> cursorStyle;  // the DECSCUSR parameter the terminal said it has
  bool complete = false;           // the device attributes came: nothing more will
};

struct KeyDecoder {
  bool utf8 = true;  // typed characters come as UTF-8 (else as single code page bytes)
  TerminalAnswers answers;
  std::array<std::uint8_t, 64> pending{};
  std::size_t count = 0;
  std::chrono::steady_clock::duration waited{};  // time since the last byte arrived
  bool skipping = false;  // dropping the rest of a sequence too long for pending
};

// Appends bytes that arrived; the time waited starts again from zero. At most
// pending.size() - count bytes find room (the rest are dropped, as a full keyboard buffer
// drops keys), so a caller reads no more than that at a time.
void FeedBytes(KeyDecoder& decoder, std::span<const std::uint8_t> bytes);

// Tells the decoder that this much time has passed since it was last told.
void TimePassed(KeyDecoder& decoder, std::chrono::steady_clock::duration elapsed);

// The next complete key, if the bytes so far make one. Answers before it are taken out on the
// way (decoder.answers); an answer cut short is dropped once the wait for its rest is over.
std::optional<KeyCode> NextKey(KeyDecoder& decoder);

// How long to wait for more bytes before the pending ones are decided (zero once the wait
// is over); nothing when no bytes are pending or a complete key is there to take.
std::optional<std::chrono::steady_clock::duration> TimeUntilDecided(const KeyDecoder& decoder);

// Drops every pending byte (type-ahead discarded).
void ClearDecoder(KeyDecoder& decoder);

}  // namespace lexdrill
