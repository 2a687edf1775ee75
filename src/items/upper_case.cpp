#include "items/upper_case.h"

#include <array>

namespace lexdrill {
namespace {

struct LetterPair {
  std::uint8_t lower;
  std::uint8_t upper;
};

// Code page 850: lower-case letters from 80h up and their capitals. Three of them have plain
// ASCII capitals: ÿ (98h) is Y, ª (A6h) is A, º (A7h) is O.
constexpr LetterPair kCodePagePairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
    {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
    {0x97, 0xEB}, {0x98, 0x59}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0},
    {0xA3, 0xE9}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xC6, 0xC7}, {0xE4, 0xE5},
    {0xE7, 0xE8}, {0xEC, 0xED},
};
static_assert(sizeof kCodePagePairs / sizeof kCodePagePairs[0] == 32);

// Every byte's upper-case form, laid out once at compile time.
constexpr auto kUpper = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    table[b] = static_cast<std::uint8_t>(b);
  for (int b = 'a'; b <= 'z'; ++b)
    table[b] = static_cast<std::uint8_t>(b - 0x20);
  for (const LetterPair& pair : kCodePagePairs)
    table[pair.lower] = pair.upper;
  return table;
}();

}  // namespace

std::uint8_t UpperCaseByte(std::uint8_t b) {
  return kUpper[b];
}

TempString UpperCase(const StringHandle& text) {
  char* bytes = nullptr;
  TempString result = TempString::OfLength(text.Length(), &bytes);
  // Read the source only now: making the result may have moved it within the string space.
  const std::string_view source = text.View();
  for (std::size_t i = 0; i < source.size(); ++i) {
    bytes[i] = static_cast<char>(kUpper[static_cast<std::uint8_t>(source[i])]);
  }
  return result;
}

}  // namespace lexdrill
