#include "extended/x87_unit.h"

#if defined(__x86_64__)

#include <cstddef>

namespace lexdrill::x87 {
namespace {

// ExtendedBits is laid out as the unit's 80-bit memory operand (significand, then sign and
// exponent), so fldt and fstpt take it as it is.
static_assert(offsetof(ExtendedBits, significand) == 0);
static_assert(offsetof(ExtendedBits, signExponent) == 8);

// The status word's invalid operation, division by zero and overflow flags.
constexpr std::uint16_t kReportedFaults = fault::kInvalid | fault::kDivideByZero | fault::kOverflow;

// The control word's reserved bit, which reads back as 1 whatever was loaded.
constexpr std::uint16_t kReservedBit = 0x40;

std::uint8_t FaultsOf(std::uint16_t status) {
  return static_cast<std::uint8_t>(status & kReportedFaults);
}

// 2^64 as a single, to add back to a 64-bit integer fild read as negative.
constexpr std::uint32_t kTwoTo64Single = 0x5F800000;

}  // namespace

void SetControlWord(std::uint16_t word) {
  asm volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

std::uint16_t ControlWord() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

bool ControlWordIs(std::uint16_t word) {
  return (ControlWord() | kReservedBit) == (word | kReservedBit);
}

// Every operation below clears the status word first (faults of code outside these functions
// may still be pending in it) and again at the end, and leaves the register stack empty.

Faulted<ExtendedBits> FromSingleBits(std::uint32_t bits) {
  ExtendedBits result;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "flds %[bits]\n\t"
      "fstpt %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [bits] "m"(bits)
      : "st");
  return {result, FaultsOf(status)};
}

Faulted<ExtendedBits> FromInt64(std::int64_t value) {
  ExtendedBits result;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fildll %[value]\n\t"
      "fstpt %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [value] "m"(value)
      : "st");
  return {result, FaultsOf(status)};
}

// fild reads the bits as a signed number, 2^64 too small when the top bit is set; adding 2^64
// back is exact, as every 64-bit whole number fits the significand.
Faulted<ExtendedBits> FromUint64(std::uint64_t value) {
  ExtendedBits result;
  std::uint16_t status = 0;
  const std::uint32_t addend = (value >> 63) != 0 ? kTwoTo64Single : 0;
  asm volatile(
      "fnclex\n\t"
      "fildll %[value]\n\t"
      "fadds %[addend]\n\t"
      "fstpt %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [value] "m"(value), [addend] "m"(addend)
      : "st");
  return {result, FaultsOf(status)};
}

// The binary operations load b, then a, so that a is st(0), and work into st(0): the forms
// whose operand order AT&T and Intel syntax agree on. Each is D8h and one byte that names it;
// the four differ in nothing else.
namespace {

enum class Binary : std::uint8_t {
  Add = 0xC1,       // fadd %st(1), %st
  Multiply = 0xC9,  // fmul %st(1), %st
  Subtract = 0xE1,  // fsub %st(1), %st
  Divide = 0xF1,    // fdiv %st(1), %st
};

template <Binary operation>
Faulted<ExtendedBits> Run(ExtendedBits a, ExtendedBits b) {
  ExtendedBits result;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fldt %[b]\n\t"
      "fldt %[a]\n\t"
      ".byte 0xD8, %c[operation]\n\t"
      "fstpt %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fstp %%st(0)\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [a] "m"(a), [b] "m"(b), [operation] "i"(static_cast<int>(operation))
      : "st", "st(1)");
  return {result, FaultsOf(status)};
}

}  // namespace

Faulted<ExtendedBits> Add(ExtendedBits a, ExtendedBits b) {
  return Run<Binary::Add>(a, b);
}

Faulted<ExtendedBits> Subtract(ExtendedBits a, ExtendedBits b) {
  return Run<Binary::Subtract>(a, b);
}

Faulted<ExtendedBits> Multiply(ExtendedBits a, ExtendedBits b) {
  return Run<Binary::Multiply>(a, b);
}

Faulted<ExtendedBits> Divide(ExtendedBits a, ExtendedBits b) {
  return Run<Binary::Divide>(a, b);
}

// fucomip compares st(0) = a with st(1) = b into the flags: ZF, PF and CF all set when
// unordered, CF alone when a < b, ZF alone when equal, none when a > b.
Faulted<Ordering> Compare(ExtendedBits a, ExtendedBits b) {
  std::uint8_t zero = 0;
  std::uint8_t parity = 0;
  std::uint8_t carry = 0;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fldt %[b]\n\t"
      "fldt %[a]\n\t"
      "fucomip %%st(1), %%st\n\t"
      "setz %[zero]\n\t"
      "setp %[parity]\n\t"
      "setc %[carry]\n\t"
      "fnstsw %[status]\n\t"
      "fstp %%st(0)\n\t"
      "fnclex"
      : [zero] "=m"(zero), [parity] "=m"(parity), [carry] "=m"(carry), [status] "=m"(status)
      : [a] "m"(a), [b] "m"(b)
      : "st", "st(1)", "cc");
  const Ordering ordering = parity != 0  ? Ordering::Unordered
                            : zero != 0  ? Ordering::Equal
                            : carry != 0 ? Ordering::Less
                                         : Ordering::Greater;
  return {ordering, FaultsOf(status)};
}

Faulted<ExtendedBits> RoundToIntegral(ExtendedBits a) {
  ExtendedBits result;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fldt %[a]\n\t"
      "frndint\n\t"
      "fstpt %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [a] "m"(a)
      : "st");
  return {result, FaultsOf(status)};
}

Faulted<std::uint32_t> ToSingleBits(ExtendedBits a) {
  std::uint32_t result = 0;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fldt %[a]\n\t"
      "fstps %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [a] "m"(a)
      : "st");
  return {result, FaultsOf(status)};
}

Faulted<std::uint64_t> ToDoubleBits(ExtendedBits a) {
  std::uint64_t result = 0;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fldt %[a]\n\t"
      "fstpl %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [a] "m"(a)
      : "st");
  return {result, FaultsOf(status)};
}

Faulted<std::int64_t> ToInt64(ExtendedBits a) {
  std::int64_t result = 0;
  std::uint16_t status = 0;
  asm volatile(
      "fnclex\n\t"
      "fldt %[a]\n\t"
      "fistpll %[result]\n\t"
      "fnstsw %[status]\n\t"
      "fnclex"
      : [result] "=m"(result), [status] "=m"(status)
      : [a] "m"(a)
      : "st");
  return {result, FaultsOf(status)};
}

}  // namespace lexdrill::x87

#endif  // defined(__x86_64__)
