#include "items/parse_number.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/errors.h"
#include "core/single.h"

namespace lexdrill {
namespace {

// Only this many characters of a number text are examined, counted from its first character
// (from the first character after the prefix for &H, &O and &). The number ends at the cut:
// the character found there is not examined, not even as a type suffix, and is simply the
// first character after the number.
constexpr std::size_t kExamined = 255;

constexpr int kCountedDigits = 19;
constexpr int kExponentCeiling = 32767;
constexpr int kLowestPower = -346;
constexpr int kHighestPower = 314;
constexpr std::uint64_t kLargest32 = 0xFFFFFFFF;

// Nothing here may fault (an arithmetic fault would raise its own error), so powers of ten
// are built from exact ones and every magnitude is checked before it is narrowed.
constexpr int kLargestExactPower = 27;  // 10^27 = 2^27 * 5^27, and 5^27 < 2^64

// 10^0 .. 10^27, each exact: the products of exact powers that a 64-bit significand holds.
const std::array<Extended, kLargestExactPower + 1>& ExactPowers() {
  static const std::array<Extended, kLargestExactPower + 1> powers = [] {
    std::array<Extended, kLargestExactPower + 1> table{};
    Extended power = 1;
    for (Extended& p : table) {
      p = power;
      power = power * 10;
    }
    return table;
  }();
  return powers;
}

Extended PowerOfTen(int k) {
  const std::array<Extended, kLargestExactPower + 1>& exact = ExactPowers();
  Extended power = 1;
  for (; k > kLargestExactPower; k -= kLargestExactPower)
    power = power * exact.back();
  return power * exact[static_cast<std::size_t>(k)];
}

// The largest finite double, (2^53 - 1) * 2^971, as an Extended.
constexpr Extended kLargestDouble = Extended::FromBits({0xFFFFFFFFFFFFF800, 16383 + 1023});

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Blanks, tabs, line feeds and carriage returns inside a decimal number text are ignored.
bool IsInnerBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The type suffix at text[at], or 0 when the character there (if any) is none.
char SuffixAt(std::string_view text, std::size_t at, std::size_t cut) {
  if (at >= cut) return 0;
  const char c = text[at];
  return c == '!' || c == '#' || c == '%' || c == '&' || c == '@' ? c : 0;
}

bool Fits16(double value) {
  return value >= -32768 && value <= 32767;
}

bool Fits32(double value) {
  return value >= -2147483648.0 && value <= 2147483647.0;
}

struct DecimalText {
  bool negative = false;
  bool point = false;
  bool exponent = false;     // an exponent letter, with or without digits
  std::uint64_t digits = 0;  // the counted significant digits
  int counted = 0;
  int power = 0;  // the power of ten that puts the point back, before the exponent
  int exponentValue = 0;
  bool exponentNegative = false;
  int fractionDigits = 0;  // every digit typed after the point
  // Every mantissa digit as one whole number, for the @ check; past 2^63 it no longer matters.
  std::uint64_t allDigits = 0;
  bool allDigitsTooLarge = false;
};

constexpr std::uint64_t kCurrencyLimit = std::uint64_t{1} << 63;

void AddMantissaDigit(DecimalText& number, int digit) {
  const auto d = static_cast<std::uint64_t>(digit);
  if (number.point) ++number.fractionDigits;
  if (!number.allDigitsTooLarge) {
    if (number.allDigits > (kCurrencyLimit - d) / 10) {
      number.allDigitsTooLarge = true;
    } else {
      number.allDigits = number.allDigits * 10 + d;
    }
  }

  if (number.counted == 0 && digit == 0) {
    if (number.point) --number.power;  // a leading zero after the point only shifts
  } else if (number.counted < kCountedDigits) {
    number.digits = number.digits * 10 + d;
    ++number.counted;
    if (number.point) --number.power;
  } else if (!number.point) {
    ++number.power;  // an uncounted digit before the point still raises the magnitude
  }
}

// The counted digits padded to 19, times the clamped power of ten, formed at extended
// precision and then rounded to double.
double DecimalValue(const DecimalText& number) {
  if (number.digits == 0) return 0;
  std::uint64_t padded = number.digits;
  int power =
      number.power + (number.exponentNegative ? -number.exponentValue : number.exponentValue);
  for (int i = number.counted; i < kCountedDigits; ++i) {
    padded *= 10;
    --power;
  }
  power = std::clamp(power, kLowestPower, kHighestPower);
  Extended value = Extended::FromUint64(padded);
  if (power >= 0) {
    value = value * PowerOfTen(power);
  } else {
    value = value / PowerOfTen(-power);
  }
  if (value >= kLargestDouble) RaiseError(error::kOverflow);
  const double rounded = StoreDouble(value);
  return number.negative ? -rounded : rounded;
}

// The @ suffix: no exponent, at most four digits after the point, and the value with the
// point moved four places to the right fits a signed 64-bit integer.
bool FitsCurrency(const DecimalText& number) {
  if (number.exponent || number.fractionDigits > 4 || number.allDigitsTooLarge) return false;
  std::uint64_t scaled = number.allDigits;
  for (int i = number.fractionDigits; i < 4; ++i) {
    if (scaled > kCurrencyLimit / 10) return false;
    scaled *= 10;
  }
  return number.negative ? scaled <= kCurrencyLimit : scaled < kCurrencyLimit;
}

// Inner blanks are passed over wherever they stand, so blanks after the last digit belong to
// the number text: it ends at the character after them, which may still be a type suffix.
// An exponent letter without digits still counts as an exponent (5E reads as 5, and 5E% is a
// type mismatch).
ParsedNumber ParseDecimal(std::string_view text, std::size_t start) {
  enum class Phase { Sign, Mantissa, ExponentSign, ExponentDigits };
  const std::size_t cut = std::min(text.size(), start + kExamined);
  DecimalText number;
  Phase phase = Phase::Sign;
  bool anything = false;
  bool mantissa = false;
  std::size_t at = start;
  for (; at < cut; ++at) {
    const char c = text[at];
    if (IsInnerBlank(c)) continue;
    const bool sign = c == '+' || c == '-';
    if (phase == Phase::Sign && sign) {
      number.negative = c == '-';
      phase = Phase::Mantissa;
    } else if (phase <= Phase::Mantissa && IsDigit(c)) {
      AddMantissaDigit(number, c - '0');
      mantissa = true;
      phase = Phase::Mantissa;
    } else if (phase <= Phase::Mantissa && c == '.' && !number.point) {
      number.point = true;
      mantissa = true;
      phase = Phase::Mantissa;
    } else if (phase <= Phase::Mantissa && mantissa && IsExponentLetter(c)) {
      // Only after a digit or the point: a letter cannot begin a number.
      number.exponent = true;
      phase = Phase::ExponentSign;
    } else if (phase == Phase::ExponentSign && sign) {
      number.exponentNegative = c == '-';
      phase = Phase::ExponentDigits;
    } else if (phase >= Phase::ExponentSign && IsDigit(c)) {
      number.exponentValue = std::min(number.exponentValue * 10 + (c - '0'), kExponentCeiling);
      phase = Phase::ExponentDigits;
    } else {
      break;
    }
    anything = true;
  }

  ParsedNumber parsed;
  if (!anything) {
    parsed.whole16 = parsed.whole32 = true;
    parsed.end = start;
    return parsed;
  }
  parsed.value = DecimalValue(number);
  const bool whole = !number.point && !number.exponent;
  parsed.whole16 = whole && Fits16(parsed.value);
  parsed.whole32 = whole && Fits32(parsed.value);
  parsed.end = at;
  const char suffix = SuffixAt(text, at, cut);
  if (suffix == 0) return parsed;
  const bool accepted = suffix == '%'   ? parsed.whole16
                        : suffix == '&' ? parsed.whole32
                        : suffix == '@' ? FitsCurrency(number)
                                        : true;
  if (!accepted) RaiseError(error::kTypeMismatch);
  parsed.end = at + 1;
  return parsed;
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// &H hex, &O octal, or & with octal digits right after it. A prefix without digits (&, &H,
// &O, or one followed by a blank) reads as 0 and ends after the prefix.
ParsedNumber ParsePrefixed(std::string_view text, std::size_t start) {
  std::size_t at = start + 1;
  int base = 8;
  if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
    base = 16;
    ++at;
  } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
    ++at;
  }
  const std::size_t cut = std::min(text.size(), at + kExamined);

  bool negative = false;
  if (at < cut && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  std::uint64_t digits = 0;
  for (; at < cut && DigitValue(text[at]) < base; ++at) {
    digits = digits * static_cast<std::uint64_t>(base) +
             static_cast<std::uint64_t>(DigitValue(text[at]));
    if (digits > kLargest32) RaiseError(error::kOverflow);
  }
  if (negative && digits != 0) RaiseError(error::kOverflow);

  // Up to 0xFFFF a 16-bit two's complement number, above it a 32-bit one.
  const std::int32_t read = digits <= 0xFFFF
                                ? std::int32_t{static_cast<std::int16_t>(digits)}
                                : static_cast<std::int32_t>(static_cast<std::uint32_t>(digits));
  ParsedNumber parsed;
  parsed.value = read;
  parsed.end = at;
  const char suffix = SuffixAt(text, at, cut);
  if (suffix != 0) {
    const bool accepted = suffix == '%'   ? Fits16(read)
                          : suffix == '&' ? digits < (std::uint64_t{1} << 31)
                                          : suffix != '@';
    if (!accepted) RaiseError(error::kTypeMismatch);
    // With & the number stays a 32-bit one, also below 0x10000.
    if (suffix == '&') parsed.value = static_cast<double>(digits);
    parsed.end = at + 1;
  }
  parsed.whole16 = Fits16(parsed.value);
  parsed.whole32 = true;
  return parsed;
}

}  // namespace

ParsedNumber ParseNumber(std::string_view text, std::size_t start) {
  start = std::min(start, text.size());
  text = text.substr(0, std::min(text.find('\0', start), text.size()));
  if (start < text.size() && text[start] == '&') return ParsePrefixed(text, start);
  return ParseDecimal(text, start);
}

}  // namespace lexdrill
