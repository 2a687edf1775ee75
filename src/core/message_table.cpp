/*
 * Lays the message rows out as one constant byte block at compile time and finds texts in it by
 * walking from entry to entry. BlockSize and the lambda that fills the block must count the same
 * bytes. LookUpMessage relies on texts that hold no zero byte and on no entry being numbered
 * 0xFFFF.
 */
#include "core/message_table.h"

#include <array>
#include <cstddef>

namespace lexdrill {
namespace {

struct Entry {
  std::uint16_t number;
  std::string_view text;
};

// In table order; the lookup takes the first match.
#define LEXDRILL_ERROR_ENTRY(name, n, text) {message::kRunTimeErrorFirst + n, text},
#define LEXDRILL_NAMED_ENTRY(name, number, text) {number, text},
#define LEXDRILL_ENTRY(number, text) {number, text},
// Rows without a text are dropped here, so error 62 gets no entry and looking it up finds nothing.
#define LEXDRILL_NO_ENTRY(...)
constexpr Entry kEntries[] = {LEXDRILL_MESSAGE_TABLE(LEXDRILL_ERROR_ENTRY, LEXDRILL_NO_ENTRY,
                                                     LEXDRILL_NAMED_ENTRY, LEXDRILL_ENTRY)};
#undef LEXDRILL_ERROR_ENTRY
#undef LEXDRILL_NAMED_ENTRY
#undef LEXDRILL_ENTRY
#undef LEXDRILL_NO_ENTRY

constexpr std::string_view kMarker = "<<FMSG>>";

constexpr std::size_t BlockSize() {
  std::size_t size = kMarker.size() + 2;
  // Number, text and closing zero: "Overflow" takes 2 + 8 + 1 = 11 bytes.
  for (const Entry& entry : kEntries)
    size += 2 + entry.text.size() + 1;
  return size;
}

// The block is laid out at compile time from the entries above.
constexpr auto kBlock = [] {
  std::array<std::uint8_t, BlockSize()> block{};
  std::size_t at = 0;
  for (char c : kMarker)
    block[at++] = static_cast<std::uint8_t>(c);
  for (const Entry& entry : kEntries) {
    block[at++] = static_cast<std::uint8_t>(entry.number & 0xFF);
    block[at++] = static_cast<std::uint8_t>(entry.number >> 8);
    for (char c : entry.text)
      block[at++] = static_cast<std::uint8_t>(c);
    block[at++] = 0;
  }
  block[at++] = 0xFF;
  block[at++] = 0xFF;
  return block;
}();

}  // namespace

std::span<const std::uint8_t> MessageTable() {
  return kBlock;
}

std::optional<std::string_view> LookUpMessage(std::uint16_t number) {
  const unsigned high = number >> 8;
  // Bare error 11 becomes 0x100B, "Division by zero"; 0x100B passed in directly has high byte 10h
  // and is refused.
  if (high < 0x80) {
    if (high >= 0x10) return std::nullopt;
    number = static_cast<std::uint16_t>(number + message::kRunTimeErrorFirst);
  }
  // Linear search from the first entry; the marker is skipped without testing.
  std::size_t at = kMarker.size();
  for (;;) {
    const std::uint16_t entry = static_cast<std::uint16_t>(kBlock[at] | (kBlock[at + 1] << 8));
    if (entry == 0xFFFF) return std::nullopt;
    at += 2;
    const char* text = reinterpret_cast<const char*>(&kBlock[at]);
    std::size_t length = 0;
    while (kBlock[at + length] != 0)
      ++length;
    // The view points into the static block, so it stays valid for the whole run; its length
    // leaves out the zero byte.
    if (entry == number) return std::string_view{text, length};
    at += length + 1;
  }
}

}  // namespace lexdrill
