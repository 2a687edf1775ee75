// The built-in vocabulary: numbered text records read item by item, in store order.
//
// The store is one byte block: records of a 16-bit line number (little-endian), the record's
// text (items separated by commas, never a NUL) and a NUL; after the last record the end
// marker FF FF 01 00, whose 01h byte ends reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/single.h"
#include "core/string_value.h"

namespace lexdrill {

// The vocabulary block the program holds (vocabulary.cpp; test builds link another one).
std::span<const std::uint8_t> DataStore();

// The bytes of a store written as a string literal of records, without the literal's own
// closing NUL.
template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> RecordBlock(const char (&records)[N]) {
  std::array<std::uint8_t, N - 1> store{};
  for (std::size_t i = 0; i + 1 < N; ++i)
    store[i] = static_cast<std::uint8_t>(records[i]);
  return store;
}

// The place of the next unread byte: unset until the first read, then only moving forward.
struct ReadPosition {
  std::optional<std::size_t> offset;
};

// The next item into a text or a number variable. On failure (4 "Out of DATA", 2 "Syntax
// error", 6 "Overflow", 13 "Type mismatch") neither the target nor the position changes.
void ReadItem(std::span<const std::uint8_t> store, ReadPosition& position, StringValue& target);
void ReadItem(std::span<const std::uint8_t> store, ReadPosition& position, Single& target);

}  // namespace lexdrill
