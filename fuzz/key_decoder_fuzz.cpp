// The terminal key decoder on arbitrary bytes split at arbitrary points.
//
// Input: a flags byte (bit 0: UTF-8), a byte that seeds the split points and waits, then the
// bytes the terminal sends. Fed in pieces with no time passing, the keys must be the ones
// the bytes give fed one at a time (as the keyboard feeds them); with time passing between
// pieces, the decoder must always come to a key once its wait is over, so a reader never hangs.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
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
  FUZZ_CHECK(wait.has_value() == (decoder.count > 0));
  if (wait) FUZZ_CHECK(*wait > Duration::zero());
}

// The end of the bytes: once the wait is over everything pending is decided.
void Finish(KeyDecoder& decoder, std::vector<KeyCode>& keys) {
  TimePassed(decoder, kEscapeWait);
  while (const std::optional<KeyCode> key = NextKey(decoder)) {
    CheckKey(*key);
    keys.push_back(*key);
  }
  FUZZ_CHECK(decoder.count == 0);
  FUZZ_CHECK(!TimeUntilDecided(decoder).has_value());
}

std::vector<KeyCode> OneByteAtATime(std::span<const std::uint8_t> bytes, bool utf8) {
  KeyDecoder decoder;
  decoder.utf8 = utf8;
  std::vector<KeyCode> keys;
  for (const std::uint8_t& byte : bytes) {
    FeedBytes(decoder, {&byte, 1});
    Drain(decoder, keys);
  }
  Finish(decoder, keys);
  return keys;
}

// Feeds the next piece of bytes: of random length, no longer than the room the decoder has.
void FeedPiece(KeyDecoder& decoder, std::span<const std::uint8_t>& bytes,
               std::minstd_rand& random) {
  const std::size_t room = decoder.pending.size() - decoder.count;
  const std::size_t piece = std::min(bytes.size(), 1 + random() % room);
  FeedBytes(decoder, bytes.first(piece));
  bytes = bytes.subspan(piece);
}

// Pieces of random length.
std::vector<KeyCode> InPieces(std::span<const std::uint8_t> bytes, bool utf8,
                              std::minstd_rand& random) {
  KeyDecoder decoder;
  decoder.utf8 = utf8;
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    FeedPiece(decoder, bytes, random);
    Drain(decoder, keys);
  }
  Finish(decoder, keys);
  return keys;
}

// Pieces with time passing between them: a decoder asked after its wait always gives a key.
void WithWaits(std::span<const std::uint8_t> bytes, bool utf8, std::minstd_rand& random) {
  KeyDecoder decoder;
  decoder.utf8 = utf8;
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    FeedPiece(decoder, bytes, random);
    Drain(decoder, keys);
    const auto waited = std::chrono::milliseconds(random() % 60);
    const std::optional<Duration> wait = TimeUntilDecided(decoder);
    TimePassed(decoder, waited);
    if (wait && waited >= *wait) {
      const std::optional<KeyCode> key = NextKey(decoder);
      FUZZ_CHECK(key.has_value());
      CheckKey(*key);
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
  std::minstd_rand random(data[1] + 1u);
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);

  const std::vector<KeyCode> expected = OneByteAtATime(bytes, utf8);
  FUZZ_CHECK(expected.size() <= bytes.size());  // every key takes at least one byte
  FUZZ_CHECK(InPieces(bytes, utf8, random) == expected);
  WithWaits(bytes, utf8, random);
  return 0;
}
