#include "models/code_page.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexdrill {
namespace {

using namespace std::string_view_literals;

TEST(CodePageTest, GlyphsOfSampleBytes) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const std::vector<Case> cases = {
      {0x00, U'\u0020'}, {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9F, U'\u0192'}, {0xA4, U'\u00F1'},
      {0xA5, U'\u00D1'}, {0xB0, U'\u2591'}, {0xC5, U'\u253C'}, {0xDB, U'\u2588'},
      {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(GlyphOf(c.byte), c.glyph);
  }
}

TEST(CodePageTest, PrintableAsciiShowsAsItself) {
  for (int b = 0x20; b <= 0x7E; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(GlyphOf(static_cast<std::uint8_t>(b)), static_cast<char32_t>(b));
  }
}

TEST(CodePageTest, EveryUpperByteIsTypedBackAsItself) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(ByteOfTyped(GlyphOf(static_cast<std::uint8_t>(b))), static_cast<std::uint8_t>(b));
  }
}

TEST(CodePageTest, TypedCharactersOutsideTheUpperHalf) {
  EXPECT_EQ(ByteOfTyped(U'\u00F1'), 0xA4);
  EXPECT_EQ(ByteOfTyped(U'\u00A0'), 0xFF);
  // Characters below 80h, and the glyphs of the control bytes, give no byte.
  EXPECT_EQ(ByteOfTyped(U'A'), std::nullopt);
  EXPECT_EQ(ByteOfTyped(U' '), std::nullopt);
  EXPECT_EQ(ByteOfTyped(U'\u263A'), std::nullopt);
  EXPECT_EQ(ByteOfTyped(U'\u2302'), std::nullopt);
  // Not in the code page.
  EXPECT_EQ(ByteOfTyped(U'\u20AC'), std::nullopt);
  EXPECT_EQ(ByteOfTyped(U'\U0001F600'), std::nullopt);
}

TEST(CodePageTest, EveryGlyphIsShownByItsByte) {
  // 00h shows as a blank too; the blank's byte is 20h.
  EXPECT_EQ(ByteOfGlyph(GlyphOf(0x00)), 0x20);
  for (int b = 0x01; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(ByteOfGlyph(GlyphOf(static_cast<std::uint8_t>(b))), static_cast<std::uint8_t>(b));
  }
}

TEST(CodePageTest, CharactersWithoutAGlyph) {
  for (const char32_t c : {U'\u0000', U'\u0007', U'\u0009', U'\u007F', U'\u0080', U'\u00C1',
                           U'\u0142', U'\u20AC', U'\uFEFF', U'\U0001F600'}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(ByteOfGlyph(c), std::nullopt);
  }
}

TEST(CodePageTest, DecodeUtf8) {
  struct Case {
    std::string_view bytes;
    Utf8Character expected;
  };
  const std::vector<Case> cases = {
      {"A", {U'A', 1, true, true}},
      {"\x7f", {0x7F, 1, true, true}},
      {"\xc3\xb1!", {U'\u00F1', 2, true, true}},
      {"\xe2\x82\xac", {U'\u20AC', 3, true, true}},
      {"\xf0\x9f\x98\x80", {U'\U0001F600', 4, true, true}},
      {"\xf4\x8f\xbf\xbf", {0x10FFFF, 4, true, true}},
      // Invalid: a lone continuation byte, a start byte of an overlong form, the second byte of
      // an overlong form, a surrogate, a value beyond U+10FFFF, a character cut by a plain byte.
      {"\x80", {0, 1, false, true}},
      {"\xc0\x80", {0, 1, false, true}},
      {"\xe0\x80\x80", {0, 1, false, true}},
      {"\xed\xa0\x80", {0, 1, false, true}},
      {"\xf4\x90\x80\x80", {0, 1, false, true}},
      {"\xe2\x82"
       "A",
       {0, 2, false, true}},
      {"\xff", {0, 1, false, true}},
      // The bytes end inside the character.
      {"\xc3", {0, 1, false, false}},
      {"\xf0\x9f\x98", {0, 3, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes));
    const Utf8Character got =
        DecodeUtf8({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()});
    EXPECT_EQ(got.code, c.expected.code);
    EXPECT_EQ(got.length, c.expected.length);
    EXPECT_EQ(got.valid, c.expected.valid);
    EXPECT_EQ(got.complete, c.expected.complete);
  }
}

TEST(CodePageTest, EncodeUtf8) {
  struct Case {
    char32_t code;
    std::string_view utf8;
  };
  const std::vector<Case> cases = {
      {U'\0', "\0"sv},
      {U'A', "A"},
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {U'\u00F1', "\xc3\xb1"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {U'\u2591', "\xe2\x96\x91"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      // No characters: the replacement character stands for them.
      {0xD800, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.code));
    char out[4] = {};
    const std::size_t length = EncodeUtf8(c.code, out);
    EXPECT_EQ(std::string(out, length), c.utf8);
  }
}

TEST(CodePageTest, AsciiFallbackIsAlwaysPrintable) {
  for (int b = 0; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const char fallback = AsciiFallback(static_cast<std::uint8_t>(b));
    EXPECT_GE(fallback, 0x20);
    EXPECT_LE(fallback, 0x7E);
    if (b >= 0x20 && b <= 0x7E) {
      EXPECT_EQ(fallback, static_cast<char>(b));
    }
  }
}

TEST(CodePageTest, AsciiFallbackOfSampleGlyphs) {
  struct Case {
    std::uint8_t byte;
    char fallback;
  };
  const std::vector<Case> cases = {
      {0x00, ' '}, {0xFF, ' '},                                         // blanks
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x9A, 'U'},  // accented letters
      {0x98, 'y'}, {0xA4, 'n'}, {0xA5, 'N'},                            //
      {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},               // lines
      {0xDA, '+'}, {0xC5, '+'}, {0xBC, '+'}, {0xCE, '+'},               // corners, crossings
      {0xB0, '#'}, {0xB2, '#'}, {0xDB, '#'}, {0xDF, '#'},               // shades, blocks
      {0x01, '?'}, {0x7F, '?'}, {0x91, '?'}, {0x9B, '?'}, {0xE0, '?'}, {0xF1, '?'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(AsciiFallback(c.byte), c.fallback);
  }
}

}  // namespace
}  // namespace lexdrill
