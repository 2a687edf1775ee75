// Code page 437: the glyph of every cell byte, and the byte of a typed character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lexdrill {

// The Unicode code point of the glyph that shows byte b (00h shows as a blank).
char32_t GlyphOf(std::uint8_t b);

// The byte of a typed character from 80h up, if the code page has it (U+00F1 ñ is A4h).
// Characters below 80h are their own bytes and are not looked up here.
std::optional<std::uint8_t> ByteOfTyped(char32_t character);

// The byte that shows character c as its glyph: printable ASCII as itself, the other glyphs by
// the table (U+263A is 01h, U+00A0 FFh); none for a character the code page has no glyph for.
std::optional<std::uint8_t> ByteOfGlyph(char32_t c);

// One UTF-8 character at the front of bytes (not empty): its code point and the bytes it takes.
// A byte below 80h is a character of its own. An invalid form (a byte that cannot start a
// character, an overlong form, a surrogate, a value beyond U+10FFFF) is not valid and takes the
// bytes up to the first one that cannot continue it, at least one; bytes that end before the
// character does are not complete.
struct Utf8Character {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = true;
  bool complete = true;
};
Utf8Character DecodeUtf8(std::span<const std::uint8_t> bytes);
// The same for the character at byte at of text (at < text.size()).
Utf8Character DecodeUtf8(std::string_view text, std::size_t at);

// Writes the UTF-8 form of code point c into out; returns the number of bytes (1 to 4).
std::size_t EncodeUtf8(char32_t c, char out[4]);

// A printable ASCII byte standing for the glyph of b, for terminals without UTF-8.
char AsciiFallback(std::uint8_t b);

}  // namespace lexdrill
