#include "models/code_page.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The ASCII fallback, for terminals that cannot show UTF-8:
//   20h-7Eh             themselves;
//   00h, FFh            a blank (both show as blanks anyway);
//   accented letters    their base letter, keeping the case (80h Ç -> C, 81h ü -> u,
//                       82h é -> e, A4h ñ -> n, A5h Ñ -> N, 98h ÿ -> y, ...);
//   box drawing         '-' for the horizontal lines (C4h, CDh), '|' for the vertical ones
//                       (B3h, BAh), '+' for every corner, tee and crossing;
//   shades and blocks   '#' (B0h-B2h, DBh-DFh);
//   everything else     '?': the glyphs of 01h-1Fh and 7Fh, ligatures (æ, Æ), ß, the Greek
//                       letters, currency, fractions and the mathematical signs.

namespace lexdrill {
namespace {

// The glyph of every byte, as the terminal shows it in UTF-8.
constexpr std::array<char32_t, 256> kGlyphs = {
    // clang-format off
    // 00h
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 10h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    // 30h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 40h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    // 50h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    // 60h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    // 70h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 80h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 90h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // A0h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // C0h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // D0h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // F0h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    // clang-format on
};

// The fallback of every byte, sixteen to a line; 20h-7Eh are their own.
constexpr std::string_view kFallback =
    " ???????????????"  // 00h
    "????????????????"  // 10h
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~?"   // 7Fh: the house
    "CueaaaaceeeiiiAA"   // 80h
    "E??ooouuyOU?????"   // 90h
    "aiounN??????????"   // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++-++"   // C0h
    "+++++++++++#####"   // D0h
    "????????????????"   // E0h
    "??????????????? ";  // F0h
static_assert(kFallback.size() == 256);

constexpr std::uint8_t kFirstUpperByte = 0x80;

// The glyphs' code points in order, each with its byte, for the look-up of a shown character:
// every byte but 00h (a blank, as 20h is) and the printable ASCII ones (themselves).
struct GlyphByte {
  char32_t glyph;
  std::uint8_t byte;
};
constexpr std::size_t kLookedUpGlyphs = 256 - 1 - (0x7F - 0x20);
constexpr std::array<GlyphByte, kLookedUpGlyphs> SortedGlyphs() {
  std::array<GlyphByte, kLookedUpGlyphs> sorted{};
  std::size_t count = 0;
  for (std::size_t b = 1; b < kGlyphs.size(); ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    GlyphByte entry{kGlyphs[b], static_cast<std::uint8_t>(b)};
    std::size_t at = count++;
    for (; at > 0 && sorted[at - 1].glyph > entry.glyph; --at)
      sorted[at] = sorted[at - 1];
    sorted[at] = entry;
  }
  return sorted;
}
constexpr std::array<GlyphByte, kLookedUpGlyphs> kSortedGlyphs = SortedGlyphs();

bool IsContinuation(std::uint8_t b) {
  return b >= 0x80 && b <= 0xBF;
}

}  // namespace

char32_t GlyphOf(std::uint8_t b) {
  return kGlyphs[b];
}

std::optional<std::uint8_t> ByteOfTyped(char32_t character) {
  if (character < kFirstUpperByte) return std::nullopt;
  for (std::size_t b = kFirstUpperByte; b < kGlyphs.size(); ++b) {
    if (kGlyphs[b] == character) return static_cast<std::uint8_t>(b);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> ByteOfGlyph(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  const auto found =
      std::lower_bound(kSortedGlyphs.begin(), kSortedGlyphs.end(), c,
                       [](const GlyphByte& entry, char32_t code) { return entry.glyph < code; });
  if (found == kSortedGlyphs.end() || found->glyph != c) return std::nullopt;
  return found->byte;
}

Utf8Character DecodeUtf8(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true, true};
  std::size_t length = 0;
  char32_t code = 0;
  // The allowed range of the second byte keeps out overlong forms, surrogates and values
  // beyond U+10FFFF.
  std::uint8_t secondLow = 0x80;
  std::uint8_t secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return {0, 1, false, true};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {0, i, false, false};
    const std::uint8_t b = bytes[i];
    const bool fits = i == 1 ? b >= secondLow && b <= secondHigh : IsContinuation(b);
    if (!fits) return {0, i, false, true};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, length, true, true};
}

Utf8Character DecodeUtf8(std::string_view text, std::size_t at) {
  return DecodeUtf8({reinterpret_cast<const std::uint8_t*>(text.data()) + at, text.size() - at});
}

std::size_t EncodeUtf8(char32_t c, char out[4]) {
  // Surrogates and values past U+10FFFF are no characters: they are written as U+FFFD.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

char AsciiFallback(std::uint8_t b) {
  return kFallback[b];
}

}  // namespace lexdrill
