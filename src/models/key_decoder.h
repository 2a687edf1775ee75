// Turning the bytes a terminal sends into keys: an incremental parser that does no I/O.
//
// Bytes are fed as they arrive, in any pieces; complete keys are taken out one at a time.
// When the bytes so far are the start of a longer sequence (a lone Esc, a partial escape
// sequence or UTF-8 character), the decoder waits: the caller tells it how much time has
// passed, and once kEscapeWait has gone by without the rest, the bytes are decided as they
// stand. Feeding a sequence whole or byte by byte gives the same keys. A decoder allocates
// nothing and takes no lock: a signal handler may use one of its own (async-signal-safe).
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
// answers and which therefore end the answers. While they are expected (the caller says so: for
// a bounded time after the queries went out), answers are taken out of the bytes and never
// become keys, however they are split and however long the rest takes: the bytes that can still
// become one wait for it. Only the answers' own shapes count (ESC P, a digit, $ r; ESC [ ?):
// Alt+P followed by typed keys stays those keys.
struct TerminalAnswers {
  bool expected = false;
  std::optional<int> cursorStyle;  // the DECSCUSR parameter the terminal said it has
  bool complete = false;           // the device attributes came: nothing more will
};

// Dropping the rest of what is too long for pending: a control sequence (up to its final
// byte), or an answer's control string (up to its terminator, ESC \; StringEscape: after its
// ESC).
enum class Skipping : std::uint8_t { None, Sequence, String, StringEscape };

struct KeyDecoder {
  bool utf8 = true;  // typed characters come as UTF-8 (else as single code page bytes)
  TerminalAnswers answers;
  std::array<std::uint8_t, 64> pending{};
  std::size_t count = 0;
  std::chrono::steady_clock::duration waited{};  // time since the last byte arrived
  Skipping skipping = Skipping::None;
};

// Appends bytes that arrived; the time waited starts again from zero. At most Room(decoder)
// bytes find room (the rest are dropped, as a full keyboard buffer drops keys), so a caller
// reads no more than that at a time.
void FeedBytes(KeyDecoder& decoder, std::span<const std::uint8_t> bytes);

// How many bytes the next FeedBytes takes: the free part of pending, less the Esc held back
// while an over-long answer is dropped (it goes into pending when the byte after it is not the
// answer's end).
std::size_t Room(const KeyDecoder& decoder);

// Tells the decoder that this much time has passed since it was last told.
void TimePassed(KeyDecoder& decoder, std::chrono::steady_clock::duration elapsed);

// The next complete key, if the bytes so far make one. Answers before it are taken out on the
// way (decoder.answers); an answer cut short is dropped once the wait for its rest is over.
std::optional<KeyCode> NextKey(KeyDecoder& decoder);

// How long to wait for more bytes before the pending ones are decided (zero once the wait
// is over); nothing when no bytes are pending, a complete key is there to take, or the pending
// bytes can still become an answer that is expected (they wait for as long as it is).
std::optional<std::chrono::steady_clock::duration> TimeUntilDecided(const KeyDecoder& decoder);

// Drops every pending byte (type-ahead discarded), but an answer under way while answers are
// expected: it waits for its rest.
void ClearDecoder(KeyDecoder& decoder);

// The answers are no longer expected (the terminal had its time): an answer under way is
// dropped, and bytes that waited only because one might follow (a lone Esc) are keys again.
void GiveUpAnswers(KeyDecoder& decoder);

// How many bytes of the device attributes' introducer (ESC [ ?) the pending bytes are, when
// they are its start or an unfinished answer of that kind while answers are expected; else 0.
// What reads the rest elsewhere starts from them.
std::size_t AttributesBegun(const KeyDecoder& decoder);

}  // namespace lexdrill
