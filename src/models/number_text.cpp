#include "models/number_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

// The conversion works on the bits of the value with integer arithmetic only: it is exact, the
// same on every processor, and a printed number can never raise an arithmetic fault.

namespace lexdrill {
namespace {

constexpr int kSignificantDigits = 7;
// Digits of the exact expansion that the rounding works from.
constexpr int kWorkingDigits = 16;

constexpr std::uint32_t kLimbBase = 1'000'000'000;
constexpr int kDigitsPerLimb = 9;
// The widest exact value is (2^24 - 1) * 5^149 (the digits of a value m * 2^-149), which has
// 112 decimal digits; m * 2^104 below 2^128 has only 39.
constexpr int kLimbCount = 13;

// A whole number in base 10^9, least significant limb first.
struct BigWhole {
  std::uint32_t limbs[kLimbCount] = {};
  int used = 1;
};

void MultiplySmall(BigWhole& number, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < number.used; ++i) {
    const std::uint64_t product = std::uint64_t{number.limbs[i]} * factor + carry;
    number.limbs[i] = static_cast<std::uint32_t>(product % kLimbBase);
    carry = product / kLimbBase;
  }
  // The limb count covers the widest value, so the carry always finds a free limb.
  while (carry != 0 && number.used < kLimbCount) {
    number.limbs[number.used++] = static_cast<std::uint32_t>(carry % kLimbBase);
    carry /= kLimbBase;
  }
}

// Multiplies by base^exponent, in steps whose factor still fits 32 bits.
void MultiplyByPower(BigWhole& number, std::uint32_t base, int exponent) {
  while (exponent > 0) {
    std::uint64_t factor = 1;
    while (exponent > 0 && factor * base <= std::numeric_limits<std::uint32_t>::max()) {
      factor *= base;
      --exponent;
    }
    MultiplySmall(number, static_cast<std::uint32_t>(factor));
  }
}

// A magnitude as 0.d1d2...dn * 10^point, digits as values 0..9.
struct DecimalDigits {
  std::uint8_t digits[kWorkingDigits] = {};
  int count = 0;
  int point = 0;
};

int DigitCount(std::uint32_t limb) {
  int count = 1;
  while (limb >= 10) {
    limb /= 10;
    ++count;
  }
  return count;
}

// The first kWorkingDigits significant digits of number * 10^scale, trailing zeros dropped.
DecimalDigits LeadingDigits(const BigWhole& number, int scale) {
  DecimalDigits result;
  const int top = number.used - 1;
  const int topDigits = DigitCount(number.limbs[top]);
  result.point = topDigits + kDigitsPerLimb * top + scale;

  for (int limbIndex = top; limbIndex >= 0 && result.count < kWorkingDigits; --limbIndex) {
    const int width = limbIndex == top ? topDigits : kDigitsPerLimb;
    std::uint32_t divisor = 1;
    for (int i = 1; i < width; ++i)
      divisor *= 10;
    const std::uint32_t limb = number.limbs[limbIndex];
    for (; divisor != 0 && result.count < kWorkingDigits; divisor /= 10) {
      result.digits[result.count++] = static_cast<std::uint8_t>(limb / divisor % 10);
    }
  }
  while (result.count > 1 && result.digits[result.count - 1] == 0)
    --result.count;
  return result;
}

// The exact decimal digits of a finite, non-zero magnitude significand * 2^exponent.
DecimalDigits ExactDigits(std::uint32_t significand, int exponent) {
  BigWhole number;
  number.limbs[0] = significand;  // below 2^24, so one limb
  if (exponent >= 0) {
    MultiplyByPower(number, 2, exponent);
    return LeadingDigits(number, 0);
  }
  // m * 2^-k is m * 5^k * 10^-k.
  MultiplyByPower(number, 5, -exponent);
  return LeadingDigits(number, exponent);
}

// Keeps seven digits, rounding on the eighth alone (half away from zero), and drops trailing
// zeros.
void RoundToSignificant(DecimalDigits& number) {
  if (number.count > kSignificantDigits) {
    const bool roundUp = number.digits[kSignificantDigits] >= 5;
    number.count = kSignificantDigits;
    if (roundUp) {
      int i = kSignificantDigits - 1;
      while (i >= 0 && number.digits[i] == 9) {
        number.digits[i] = 0;
        --i;
      }
      if (i >= 0) {
        ++number.digits[i];
      } else {
        // Seven nines carried out: the value is the next power of ten.
        number.digits[0] = 1;
        number.count = 1;
        ++number.point;
      }
    }
  }
  while (number.count > 1 && number.digits[number.count - 1] == 0)
    --number.count;
}

struct TextWriter {
  NumberTextBuffer& buffer;
  void Put(char byte) { buffer.bytes[buffer.length++] = byte; }
  void PutDigit(int digit) { Put(static_cast<char>('0' + digit)); }
  void PutText(std::string_view text) {
    for (char byte : text)
      Put(byte);
  }
};

void WritePlain(TextWriter& out, const DecimalDigits& number) {
  const int n = number.count;
  const int p = number.point;
  if (p >= n) {
    for (int i = 0; i < n; ++i)
      out.PutDigit(number.digits[i]);
    for (int i = n; i < p; ++i)
      out.Put('0');
  } else if (p > 0) {
    for (int i = 0; i < p; ++i)
      out.PutDigit(number.digits[i]);
    out.Put('.');
    for (int i = p; i < n; ++i)
      out.PutDigit(number.digits[i]);
  } else {
    out.Put('.');
    for (int i = p; i < 0; ++i)
      out.Put('0');
    for (int i = 0; i < n; ++i)
      out.PutDigit(number.digits[i]);
  }
}

void WriteExponent(TextWriter& out, const DecimalDigits& number) {
  out.PutDigit(number.digits[0]);
  if (number.count > 1) {
    out.Put('.');
    for (int i = 1; i < number.count; ++i)
      out.PutDigit(number.digits[i]);
  }
  const int exponent = number.point - 1;
  out.Put('E');
  out.Put(exponent >= 0 ? '+' : '-');
  const int magnitude = exponent >= 0 ? exponent : -exponent;
  if (magnitude >= 100) out.PutDigit(magnitude / 100);
  out.PutDigit(magnitude / 10 % 10);
  out.PutDigit(magnitude % 10);
}

}  // namespace

NumberTextBuffer NumberText(Single value) {
  const std::uint32_t bits = value.Bits();
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biasedExponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;

  NumberTextBuffer buffer;
  TextWriter out{buffer};

  // Arithmetic faults before an infinity or a NaN can be stored; should one arrive anyway,
  // it gets a short fixed text rather than digits.
  if (biasedExponent == 0xFF) {
    if (fraction != 0) {
      out.PutText(" NaN");
    } else {
      out.PutText(negative ? "-Inf" : " Inf");
    }
    return buffer;
  }

  DecimalDigits number;
  if (biasedExponent == 0 && fraction == 0) {
    // Zero, of either sign, is the one digit 0 and gets the blank.
    number.digits[0] = 0;
    number.count = 1;
    number.point = 1;
    out.Put(' ');
  } else {
    // A subnormal has no hidden bit and the exponent of the smallest normal.
    const std::uint32_t significand = biasedExponent == 0 ? fraction : fraction | 0x800000;
    const int exponent = (biasedExponent == 0 ? 1 : static_cast<int>(biasedExponent)) - 150;
    number = ExactDigits(significand, exponent);
    RoundToSignificant(number);
    out.Put(negative ? '-' : ' ');
  }

  const int lastDigitPower = number.point - number.count;
  if (number.point <= kSignificantDigits && lastDigitPower >= -kSignificantDigits) {
    WritePlain(out, number);
  } else {
    WriteExponent(out, number);
  }
  return buffer;
}

}  // namespace lexdrill
