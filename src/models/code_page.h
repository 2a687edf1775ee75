// Code page 437: the glyph of every cell byte, and the byte of a typed character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lexdrill {

// The Unicode code point of the glyph that shows byte b (00h shows as a blank).
char32_t GlyphOf(std::uint8_t b);

// The byte of a typed character from 80h up, if the code page has it (U+00F1 ñ is A4h).
// Characters below 80h are their own bytes and are not looked up here.
std::optional<std::uint8_t> ByteOfTyped(char32_t character);

// Writes the UTF-8 form of code point c into out; returns the number of bytes (1 to 4).
std::size_t EncodeUtf8(char32_t c, char out[4]);

// A printable ASCII byte standing for the glyph of b, for terminals without UTF-8.
char AsciiFallback(std::uint8_t b);

}  // namespace lexdrill
