// The terminal key decoder on arbitrary bytes split at arbitrary points.
//
// Input: a flags byte (bit 0: UTF-8, bit 1: the terminal's answers expected), a byte that seeds
// the split points and waits, then the bytes the terminal sends. Fed in pieces with no time
// passing, the keys and the answers must be the ones the bytes give fed one at a time (as the
// keyboard feeds them); with time passing between pieces, the decoder must always decide
// something once its wait is over (a key, or an answer cut short dropped), so a reader never
// hangs. Bytes that may still become an expected answer have no wait of their own: they are
// decided once the answers are given up, as the keyboard gives them up when their time is
// over.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "models/key_code.h"
#include "models/key_decoder.h"

namespace lexdrill {
namespace {

using Duration = std::chrono::steady_clock::duration;

void CheckKey(const KeyCode& key) {
  // Ctrl+Break is the keyboard's own entry; no byte sequence stands for it.
  FUZZ_CHECK(!(key == kBreakKey));
}

// Takes every key the decoder has now. A decoder left holding bytes is waiting for the rest
// of a key, with a wait still to run.
void Drain(KeyDecoder& decoder, std::vector<KeyCode>& keys) {
  while (const std::optional<KeyCode> key = NextKey(decoder)) {
    CheckKey(*key);
    keys.push_back(*key);
  }
  FUZZ_CHECK(decoder.count < decoder.pending.size());
  const std::optional<Duration> wait = TimeUntilDecided(decoder);
  if (wait) FUZZ_CHECK(decoder.count > 0 && *wait > Duration::zero());
  if (!decoder.answers.expected) FUZZ_CHECK(wait.has_value() == (decoder.count > 0));
}

// The end of the bytes: the answers are given up, and once the wait is over everything pending
// is decided.
void Finish(KeyDecoder& decoder, std::vector<KeyCode>& keys) {
  if (decoder.answers.expected) GiveUpAnswers(decoder);
  TimePassed(decoder, kEscapeWait);
  while (const std::optional<KeyCode> key = NextKey(decoder)) {
    CheckKey(*key);
    keys.push_back(*key);
  }
  FUZZ_CHECK(decoder.count == 0);
  FUZZ_CHECK(!TimeUntilDecided(decoder).has_value());
}

struct Decoded {
  std::vector<KeyCode> keys;
  std::optional<int> cursorStyle;
  bool complete = false;
  bool operator==(const Decoded&) const = default;
};

KeyDecoder Fresh(bool utf8, bool answers) {
  KeyDecoder decoder;
  decoder.utf8 = utf8;
  decoder.answers.expected = answers;
  return decoder;
}

Decoded Result(const KeyDecoder& decoder, std::vector<KeyCode> keys) {
  FUZZ_CHECK(!(decoder.answers.expected && decoder.answers.complete));
  return {std::move(keys), decoder.answers.cursorStyle, decoder.answers.complete};
}

Decoded OneByteAtATime(std::span<const std::uint8_t> bytes, bool utf8, bool answers) {
  KeyDecoder decoder = Fresh(utf8, answers);
  std::vector<KeyCode> keys;
  for (const std::uint8_t& byte : bytes) {
    FeedBytes(decoder, {&byte, 1});
    Drain(decoder, keys);
  }
  Finish(decoder, keys);
  return Result(decoder, std::move(keys));
}

// Feeds the next piece of bytes: of random length, no longer than the room the decoder has.
void FeedPiece(KeyDecoder& decoder, std::span<const std::uint8_t>& bytes,
               std::minstd_rand& random) {
  const std::size_t piece = std::min(bytes.size(), 1 + random() % Room(decoder));
  FeedBytes(decoder, bytes.first(piece));
  bytes = bytes.subspan(piece);
}

// Pieces of random length.
Decoded InPieces(std::span<const std::uint8_t> bytes, bool utf8, bool answers,
                 std::minstd_rand& random) {
  KeyDecoder decoder = Fresh(utf8, answers);
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    FeedPiece(decoder, bytes, random);
    Drain(decoder, keys);
  }
  Finish(decoder, keys);
  return Result(decoder, std::move(keys));
}

// Pieces with time passing between them: a decoder asked after its wait always decides
// something: a key, or an answer cut short, dropped.
void WithWaits(std::span<const std::uint8_t> bytes, bool utf8, bool answers,
               std::minstd_rand& random) {
  KeyDecoder decoder = Fresh(utf8, answers);
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    FeedPiece(decoder, bytes, random);
    Drain(decoder, keys);
    const auto waited = std::chrono::milliseconds(random() % 60);
    const std::optional<Duration> wait = TimeUntilDecided(decoder);
    TimePassed(decoder, waited);
    if (wait && waited >= *wait) {
      const std::size_t before = decoder.count;
      const std::optional<KeyCode> key = NextKey(decoder);
      FUZZ_CHECK(key.has_value() || decoder.count < before);
      if (key) CheckKey(*key);
    }
    Drain(decoder, keys);
  }
  Finish(decoder, keys);
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexdrill;
  if (size < 2) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const bool answers = (data[0] & 2) != 0;
  std::minstd_rand random(data[1] + 1u);
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);

  const Decoded expected = OneByteAtATime(bytes, utf8, answers);
  FUZZ_CHECK(expected.keys.size() <= bytes.size());  // every key takes at least one byte
  FUZZ_CHECK(InPieces(bytes, utf8, answers, random) == expected);
  WithWaits(bytes, utf8, answers, random);
  return 0;
}
