#include "extended/soft_extended.h"

#include <bit>
#include <utility>

namespace lexdrill::soft {
namespace {

constexpr int kBias = 16383;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint16_t kExponentField = 0x7FFF;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr ExtendedBits kRealIndefinite{0xC000000000000000, 0xFFFF};
constexpr std::int64_t kIntegerIndefinite = static_cast<std::int64_t>(kIntegerBit);

// The lowest count bits set (count 1 to 64).
constexpr std::uint64_t LowBits(int count) {
  return ~std::uint64_t{0} >> (64 - count);
}

// A binary format as rounding and encoding see it: the significand's precision (the integer
// bit included), the exponent range of its normal numbers, the width of its exponent field.
struct Format {
  int precision;
  int minExponent;
  int maxExponent;
  int exponentBits;
};

constexpr Format kExtendedFormat{64, -16382, 16383, 15};
constexpr Format kDoubleFormat{53, -1022, 1023, 11};
constexpr Format kSingleFormat{24, -126, 127, 8};

// ---- Operands taken apart ----

enum class Kind : std::uint8_t { Zero, Finite, Infinity, Nan };

// A finite value is significand * 2^(exponent - 63) with the significand's top bit set: a
// denormal is normalised, its exponent then lying below the format's least, -16382.
struct Unpacked {
  Kind kind = Kind::Zero;
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};

bool IsNan(ExtendedBits a) {
  return (a.signExponent & kExponentField) == kExponentField && (a.significand << 1) != 0;
}

bool IsSignalling(ExtendedBits a) {
  return IsNan(a) && (a.significand & kQuietBit) == 0;
}

bool IsNegative(ExtendedBits a) {
  return (a.signExponent & kSignBit) != 0;
}

Unpacked Unpack(ExtendedBits a) {
  Unpacked x;
  x.negative = IsNegative(a);
  const int field = a.signExponent & kExponentField;
  if (field == kExponentField) {
    x.kind = (a.significand << 1) == 0 ? Kind::Infinity : Kind::Nan;
  } else if (a.significand != 0) {
    x.kind = Kind::Finite;
    const int shift = std::countl_zero(a.significand);
    x.significand = a.significand << shift;
    // A denormal's exponent field 0 stands for the least exponent, as 1 does.
    x.exponent = (field == 0 ? 1 : field) - kBias - shift;
  }
  return x;
}

std::uint16_t SignField(bool negative) {
  return negative ? kSignBit : 0;
}

ExtendedBits Zero(bool negative) {
  return {0, SignField(negative)};
}

ExtendedBits Infinity(bool negative) {
  return {kIntegerBit, static_cast<std::uint16_t>(SignField(negative) | kExponentField)};
}

ExtendedBits Quieted(ExtendedBits a) {
  a.significand |= kQuietBit;
  return a;
}

Faulted<ExtendedBits> Invalid() {
  return {kRealIndefinite, fault::kInvalid};
}

// The result of an operation with a NaN operand (one of a and b at least is one). A quiet NaN
// wins over a signalling one; of two of the same kind the larger significand wins, and with
// equal significands the positive one. The winner comes out quieted; a signalling operand,
// whether it wins or not, is an invalid operation.
Faulted<ExtendedBits> NanResult(ExtendedBits a, ExtendedBits b) {
  const std::uint8_t faults = IsSignalling(a) || IsSignalling(b) ? fault::kInvalid : 0;
  ExtendedBits winner = a;
  if (!IsNan(a)) {
    winner = b;
  } else if (IsNan(b)) {
    if (IsSignalling(a) != IsSignalling(b)) {
      winner = IsSignalling(a) ? b : a;
    } else if (a.significand != b.significand) {
      winner = a.significand > b.significand ? a : b;
    } else {
      winner = IsNegative(a) ? b : a;
    }
  }
  return {Quieted(winner), faults};
}

// A whole number as an Extended, exactly (every 64-bit magnitude fits the significand).
ExtendedBits FromMagnitude(bool negative, std::uint64_t magnitude) {
  if (magnitude == 0) return Zero(negative);
  const int shift = std::countl_zero(magnitude);
  return {magnitude << shift,
          static_cast<std::uint16_t>(SignField(negative) | (63 - shift + kBias))};
}

// ---- 128-bit integers ----

struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

bool IsZero(Wide m) {
  return m.high == 0 && m.low == 0;
}

int CountLeadingZeros(Wide m) {
  return m.high != 0 ? std::countl_zero(m.high) : 64 + std::countl_zero(m.low);
}

// m shifted left by count, 0 to 127.
Wide ShiftLeft(Wide m, int count) {
  if (count == 0) return m;
  if (count >= 64) return {m.low << (count - 64), 0};
  return {(m.high << count) | (m.low >> (64 - count)), m.low << count};
}

// m shifted right by count (any count from 0), the bits shifted out ORed into the lowest bit:
// it is far below any rounding position, so rounding still sees that they were not all zero.
Wide ShiftRightJamming(Wide m, int count) {
  if (count == 0) return m;
  if (count >= 128) return {0, IsZero(m) ? 0U : 1U};
  Wide shifted;
  bool lost = false;
  if (count >= 64) {
    shifted.low = count == 64 ? m.high : m.high >> (count - 64);
    lost = m.low != 0 || (count > 64 && (m.high << (128 - count)) != 0);
  } else {
    shifted.high = m.high >> count;
    shifted.low = (m.low >> count) | (m.high << (64 - count));
    lost = (m.low << (64 - count)) != 0;
  }
  shifted.low |= lost ? 1U : 0U;
  return shifted;
}

Wide Plus(Wide a, Wide b) {
  Wide sum{a.high + b.high, a.low + b.low};
  if (sum.low < a.low) ++sum.high;
  return sum;
}

// a - b, a not below b.
Wide Minus(Wide a, Wide b) {
  Wide difference{a.high - b.high, a.low - b.low};
  if (a.low < b.low) --difference.high;
  return difference;
}

// The full product of two 64-bit numbers, from their 32-bit halves.
Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kHalf = 0xFFFFFFFF;
  const std::uint64_t lowLow = (a & kHalf) * (b & kHalf);
  const std::uint64_t lowHigh = (a & kHalf) * (b >> 32);
  const std::uint64_t highLow = (a >> 32) * (b & kHalf);
  const std::uint64_t highHigh = (a >> 32) * (b >> 32);
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & kHalf)};
}

// ---- Rounding ----

// A finite value rounded to a format: significand * 2^(exponent - (precision - 1)), the
// significand below 2^precision. Its top bit is set for a normal number; for a subnormal one
// it is clear and the exponent is the format's least. A zero significand is a zero.
struct Rounded {
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
  bool overflow = false;  // the rounded magnitude is past the format's largest finite value
};

// The exact value m * 2^(exponent - 127), m's top bit set, to nearest, ties to even: at the
// format's precision for a normal result, below its least exponent at the precision left to
// a subnormal one (one rounding of the exact value, not one at full precision first).
Rounded Round(bool negative, int exponent, Wide m, Format format) {
  if (exponent < format.minExponent) {
    m = ShiftRightJamming(m, format.minExponent - exponent);
    exponent = format.minExponent;
  }
  const int precision = format.precision;
  std::uint64_t kept = m.high >> (64 - precision);
  const Wide rest = ShiftLeft(m, precision);  // the bits below the kept ones, from the top
  const bool half = (rest.high >> 63) != 0;
  const bool aboveHalf = (rest.high << 1) != 0 || rest.low != 0;
  if (half && (aboveHalf || (kept & 1) != 0)) {
    if (kept == LowBits(precision)) {  // all ones: carries into the next binade
      kept = std::uint64_t{1} << (precision - 1);
      ++exponent;
    } else {
      ++kept;  // a subnormal may so become the least normal number
    }
  }
  const bool normal = (kept >> (precision - 1)) != 0;
  return {negative, exponent, kept, normal && exponent > format.maxExponent};
}

ExtendedBits EncodeExtended(const Rounded& r) {
  if (r.overflow) return Infinity(r.negative);
  const bool normal = (r.significand & kIntegerBit) != 0;
  const int field = normal ? r.exponent + kBias : 0;
  return {r.significand, static_cast<std::uint16_t>(SignField(r.negative) | field)};
}

// An Extended result: m * 2^(exponent - 127), m's top bit set, rounded to 64 bits.
Faulted<ExtendedBits> Finish(bool negative, int exponent, Wide m) {
  const Rounded r = Round(negative, exponent, m, kExtendedFormat);
  return {EncodeExtended(r), r.overflow ? fault::kOverflow : std::uint8_t{0}};
}

// The bits of a single or double: sign, exponent field, fraction (the integer bit hidden).
std::uint64_t EncodeBinary(bool negative, std::uint64_t field, std::uint64_t fraction,
                           Format format) {
  const int fractionBits = format.precision - 1;
  return (std::uint64_t{negative} << (fractionBits + format.exponentBits)) |
         (field << fractionBits) | fraction;
}

// fstp to a single or a double: the 64-bit value rounded once more, at the format's precision.
// A NaN keeps the top of its fraction and comes out quieted.
Faulted<std::uint64_t> StoreBinary(ExtendedBits a, Format format) {
  const Unpacked x = Unpack(a);
  const int fractionBits = format.precision - 1;
  const std::uint64_t allOnes = LowBits(format.exponentBits);
  switch (x.kind) {
    case Kind::Nan: {
      const std::uint64_t quiet = std::uint64_t{1} << (fractionBits - 1);
      const std::uint64_t fraction =
          ((a.significand & ~kIntegerBit) >> (63 - fractionBits)) | quiet;
      return {EncodeBinary(x.negative, allOnes, fraction, format),
              IsSignalling(a) ? fault::kInvalid : std::uint8_t{0}};
    }
    case Kind::Infinity:
      return {EncodeBinary(x.negative, allOnes, 0, format)};
    case Kind::Zero:
      return {EncodeBinary(x.negative, 0, 0, format)};
    case Kind::Finite:
      break;
  }
  const Rounded r = Round(x.negative, x.exponent, {x.significand, 0}, format);
  if (r.overflow) return {EncodeBinary(x.negative, allOnes, 0, format), fault::kOverflow};
  const bool normal = (r.significand >> fractionBits) != 0;
  const std::uint64_t field =
      normal ? static_cast<std::uint64_t>(r.exponent + format.maxExponent) : 0;
  return {EncodeBinary(x.negative, field, r.significand & LowBits(fractionBits), format)};
}

// |x| to the nearest whole number, ties to even; x finite with an exponent of at most 63.
std::uint64_t NearestWhole(const Unpacked& x) {
  if (x.exponent < -1) return 0;  // below one half
  if (x.exponent == 63) return x.significand;
  const int fractionBits = 63 - x.exponent;  // 1 to 64
  std::uint64_t whole = fractionBits == 64 ? 0 : x.significand >> fractionBits;
  const std::uint64_t fraction = x.significand << (64 - fractionBits);  // from the top
  const bool half = (fraction >> 63) != 0;
  const bool aboveHalf = (fraction << 1) != 0;
  if (half && (aboveHalf || (whole & 1) != 0)) ++whole;
  return whole;
}

// a + b, or a - b: b's sign turned for the subtraction, but not a NaN's.
Faulted<ExtendedBits> SumOf(ExtendedBits a, ExtendedBits b, bool subtract) {
  if (IsNan(a) || IsNan(b)) return NanResult(a, b);
  Unpacked x = Unpack(a);
  Unpacked y = Unpack(b);
  if (subtract) {
    y.negative = !y.negative;
    b.signExponent ^= kSignBit;
  }
  if (x.kind == Kind::Infinity || y.kind == Kind::Infinity) {
    if (x.kind == y.kind && x.negative != y.negative) return Invalid();
    return {Infinity(x.kind == Kind::Infinity ? x.negative : y.negative)};
  }
  // Zeros of opposite signs sum to +0 when rounding to nearest.
  if (x.kind == Kind::Zero && y.kind == Kind::Zero) return {Zero(x.negative && y.negative)};
  if (y.kind == Kind::Zero) return {a};
  if (x.kind == Kind::Zero) return {b};

  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    std::swap(x, y);  // x the larger magnitude, whose sign the result takes
  }
  // Both a bit lower than the top, room for the carry of a sum.
  const Wide larger{x.significand >> 1, x.significand << 63};
  const Wide smaller = ShiftRightJamming({y.significand, 0}, x.exponent - y.exponent + 1);
  const Wide m = x.negative == y.negative ? Plus(larger, smaller) : Minus(larger, smaller);
  if (IsZero(m)) return {Zero(false)};  // x - x is +0 when rounding to nearest
  // Far apart operands leave a jammed bit that a cancellation of at most one place keeps far
  // below the rounding position; close ones lost no bits.
  const int shift = CountLeadingZeros(m);
  return Finish(x.negative, x.exponent + 1 - shift, ShiftLeft(m, shift));
}

// One step of long division: the remainder doubled (its 65th bit in the carry), the next
// quotient bit, and the divisor taken off when it is 1 (with the carry the difference wraps to
// the right value). Without a branch: the quotient bits are as good as random, and a
// mispredicted branch on each would make a division several times slower.
std::uint64_t DivisionStep(std::uint64_t& remainder, std::uint64_t divisor) {
  const std::uint64_t carry = remainder >> 63;
  remainder <<= 1;
  const std::uint64_t bit = carry | (remainder >= divisor ? 1U : 0U);
  remainder -= divisor & (0 - bit);
  return bit;
}

}  // namespace

Faulted<ExtendedBits> FromSingleBits(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const int field = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  if (field == 0xFF) {
    if (fraction == 0) return {Infinity(negative)};
    const ExtendedBits nan{kIntegerBit | (fraction << 40),
                           static_cast<std::uint16_t>(SignField(negative) | kExponentField)};
    return {Quieted(nan), IsSignalling(nan) ? fault::kInvalid : std::uint8_t{0}};
  }
  if (field == 0 && fraction == 0) return {Zero(negative)};
  // The single is significand * 2^(field - 127 - 23), a subnormal's field 0 counting as 1 (it
  // becomes a normal Extended). The exponent is that of the significand's top bit, at bit
  // 63 - shift.
  const std::uint64_t significand = field == 0 ? fraction : (fraction | 0x800000);
  const int shift = std::countl_zero(significand);
  const int exponent = (field == 0 ? 1 : field) - kSingleFormat.maxExponent - 23 + (63 - shift);
  return {
      {significand << shift, static_cast<std::uint16_t>(SignField(negative) | (exponent + kBias))}};
}

Faulted<ExtendedBits> FromInt64(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  return {value < 0 ? FromMagnitude(true, 0 - bits) : FromMagnitude(false, bits)};
}

Faulted<ExtendedBits> FromUint64(std::uint64_t value) {
  return {FromMagnitude(false, value)};
}

Faulted<ExtendedBits> Add(ExtendedBits a, ExtendedBits b) {
  return SumOf(a, b, false);
}

Faulted<ExtendedBits> Subtract(ExtendedBits a, ExtendedBits b) {
  return SumOf(a, b, true);
}

Faulted<ExtendedBits> Multiply(ExtendedBits a, ExtendedBits b) {
  if (IsNan(a) || IsNan(b)) return NanResult(a, b);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::Infinity || y.kind == Kind::Infinity) {
    if (x.kind == Kind::Zero || y.kind == Kind::Zero) return Invalid();
    return {Infinity(negative)};
  }
  if (x.kind == Kind::Zero || y.kind == Kind::Zero) return {Zero(negative)};
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  Wide m = MultiplyWide(x.significand, y.significand);
  int exponent = x.exponent + y.exponent + 1;
  if ((m.high >> 63) == 0) {
    m = ShiftLeft(m, 1);
    --exponent;
  }
  return Finish(negative, exponent, m);
}

Faulted<ExtendedBits> Divide(ExtendedBits a, ExtendedBits b) {
  if (IsNan(a) || IsNan(b)) return NanResult(a, b);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::Infinity) {
    if (y.kind == Kind::Infinity) return Invalid();
    return {Infinity(negative)};
  }
  if (y.kind == Kind::Infinity) return {Zero(negative)};
  if (y.kind == Kind::Zero) {
    if (x.kind == Kind::Zero) return Invalid();
    return {Infinity(negative), fault::kDivideByZero};
  }
  if (x.kind == Kind::Zero) return {Zero(negative)};

  // The quotient of the significands, in [1, 2) once a smaller dividend is doubled: its
  // integer bit and 63 fraction bits, one more below them, and whether anything is left.
  const std::uint64_t divisor = y.significand;
  std::uint64_t remainder = x.significand;
  int exponent = x.exponent - y.exponent;
  if (remainder < divisor) {
    --exponent;
    DivisionStep(remainder, divisor);  // doubled, it is above the divisor: bit 1
  } else {
    remainder -= divisor;
  }
  std::uint64_t quotient = 1;
  for (int i = 0; i < 63; ++i) {
    quotient = (quotient << 1) | DivisionStep(remainder, divisor);
  }
  const std::uint64_t next = DivisionStep(remainder, divisor) << 63;
  return Finish(negative, exponent, {quotient, next | (remainder != 0 ? 1U : 0U)});
}

Faulted<Ordering> Compare(ExtendedBits a, ExtendedBits b) {
  if (IsNan(a) || IsNan(b)) {
    return {Ordering::Unordered,
            IsSignalling(a) || IsSignalling(b) ? fault::kInvalid : std::uint8_t{0}};
  }
  const auto magnitude = [](ExtendedBits e) {
    return std::pair(e.signExponent & kExponentField, e.significand);
  };
  const bool zeros = magnitude(a) == std::pair(0, std::uint64_t{0}) &&
                     magnitude(b) == std::pair(0, std::uint64_t{0});
  if (zeros) return {Ordering::Equal};
  if (IsNegative(a) != IsNegative(b)) return {IsNegative(a) ? Ordering::Less : Ordering::Greater};
  // Canonical encodings of one sign order as their exponent field, then their significand.
  if (magnitude(a) == magnitude(b)) return {Ordering::Equal};
  const bool smaller = magnitude(a) < magnitude(b);
  return {smaller != IsNegative(a) ? Ordering::Less : Ordering::Greater};
}

Faulted<ExtendedBits> RoundToIntegral(ExtendedBits a) {
  if (IsNan(a)) return {Quieted(a), IsSignalling(a) ? fault::kInvalid : std::uint8_t{0}};
  const Unpacked x = Unpack(a);
  // Infinities, zeros and numbers from 2^63 up are whole already; a number rounded to zero
  // keeps its sign.
  if (x.kind != Kind::Finite || x.exponent >= 63) return {a};
  return {FromMagnitude(x.negative, NearestWhole(x))};
}

Faulted<std::uint32_t> ToSingleBits(ExtendedBits a) {
  const Faulted<std::uint64_t> stored = StoreBinary(a, kSingleFormat);
  return {static_cast<std::uint32_t>(stored.value), stored.faults};
}

Faulted<std::uint64_t> ToDoubleBits(ExtendedBits a) {
  return StoreBinary(a, kDoubleFormat);
}

Faulted<std::int64_t> ToInt64(ExtendedBits a) {
  const Unpacked x = Unpack(a);
  if (x.kind == Kind::Nan || x.kind == Kind::Infinity ||
      (x.kind == Kind::Finite && x.exponent > 63)) {
    return {kIntegerIndefinite, fault::kInvalid};
  }
  if (x.kind == Kind::Zero) return {0};
  // In range after rounding: up to 2^63 - 1, or down to -2^63.
  const std::uint64_t magnitude = NearestWhole(x);
  if (magnitude > (x.negative ? kIntegerBit : kIntegerBit - 1)) {
    return {kIntegerIndefinite, fault::kInvalid};
  }
  return {static_cast<std::int64_t>(x.negative ? 0 - magnitude : magnitude)};
}

}  // namespace lexdrill::soft
