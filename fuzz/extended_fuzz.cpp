// The software Extended arithmetic against the x87 unit: every operation the input names runs
// on both, and any difference in the bits or the faults is a crash. Where the processor has no
// unit the soft path runs alone, under the sanitizers.
//
// Input: records, one after another, until the bytes run out (a cut record is dropped). A
// record is a selector byte, then the operands:
//   selector & 0x0F, modulo 12: the operation, in the order of testing::ExtendedOp;
//   selector & 0x80: for an operation of two operands, b is made from a (see below).
//   FromSingleBits: 4 bytes; FromInt64, FromUint64: 8 bytes; any other: a, 10 bytes (the
//   significand, then sign and exponent, little-endian), and for two operands b: 10 bytes, or
//   with 0x80 4 bytes: an exponent step (signed), a sign flip (bit 0), a significand step
//   (signed, 16 bits), from a's. Extended operands are made canonical: exponent field 0 clears
//   the integer bit, any other sets it.
// At exit the target writes how many operation pairs it ran (both paths on one operation).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extended/extended_bits.h"
#include "extended/x87_unit.h"
#include "fuzz_check.h"
#include "support/extended_paths.h"

namespace lexdrill {
namespace {

using testing::ExtendedOp;

unsigned long long operationPairs = 0;

void ReportPairs() {
  std::fprintf(stderr, "extended_fuzz: %llu operation pairs\n", operationPairs);
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

bool Has(const Reader& reader, std::size_t count) {
  return reader.size - reader.at >= count;
}

std::uint64_t ReadLittleEndian(Reader& reader, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= std::uint64_t{reader.data[reader.at++]} << (8 * i);
  }
  return value;
}

ExtendedBits Canonical(std::uint64_t significand, std::uint16_t signExponent) {
  constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
  if ((signExponent & 0x7FFF) == 0) {
    significand &= ~kIntegerBit;
  } else {
    significand |= kIntegerBit;
  }
  return {significand, signExponent};
}

ExtendedBits ReadExtended(Reader& reader) {
  const std::uint64_t significand = ReadLittleEndian(reader, 8);
  return Canonical(significand, static_cast<std::uint16_t>(ReadLittleEndian(reader, 2)));
}

// b close to a: a few binades away, perhaps of the other sign, a few units of the last place
// apart (cancellations, equal magnitudes, sums next to a tie).
ExtendedBits ReadNear(Reader& reader, ExtendedBits a) {
  const auto step = static_cast<std::int8_t>(ReadLittleEndian(reader, 1));
  const bool flip = (ReadLittleEndian(reader, 1) & 1) != 0;
  const auto offset = static_cast<std::int16_t>(ReadLittleEndian(reader, 2));
  int field = (a.signExponent & 0x7FFF) + step;
  field = field < 0 ? 0 : field > 0x7FFF ? 0x7FFF : field;
  const std::uint16_t sign = (a.signExponent & 0x8000) ^ (flip ? 0x8000 : 0);
  return Canonical(a.significand + static_cast<std::uint64_t>(static_cast<std::int64_t>(offset)),
                   static_cast<std::uint16_t>(sign | field));
}

void RunBoth(ExtendedOp op, ExtendedBits a, ExtendedBits b) {
  const testing::OpOutcome soft = testing::RunOp(testing::kSoftPath, op, a, b);
  const testing::ExtendedPath* unit = testing::UnitPath();
  if (unit == nullptr) return;
  const testing::OpOutcome onUnit = testing::RunOp(*unit, op, a, b);
  ++operationPairs;
  if (!(soft == onUnit)) {
    std::fprintf(stderr, "%s: soft %04X:%016llX faults %02X, unit %04X:%016llX faults %02X\n",
                 testing::Describe(op, a, b).c_str(), soft.high,
                 static_cast<unsigned long long>(soft.bits), soft.faults, onUnit.high,
                 static_cast<unsigned long long>(onUnit.bits), onUnit.faults);
  }
  FUZZ_CHECK(soft == onUnit);
}

void RunRecords(const std::uint8_t* data, std::size_t size) {
  Reader reader{data, size};
  while (Has(reader, 1)) {
    const auto selector = static_cast<std::uint8_t>(ReadLittleEndian(reader, 1));
    const auto op = static_cast<ExtendedOp>((selector & 0x0F) % testing::kExtendedOpCount);
    const bool near = (selector & 0x80) != 0;
    ExtendedBits a;
    ExtendedBits b;
    if (op == ExtendedOp::FromSingleBits) {
      if (!Has(reader, 4)) break;
      a = {ReadLittleEndian(reader, 4), 0};
    } else if (op == ExtendedOp::FromInt64 || op == ExtendedOp::FromUint64) {
      if (!Has(reader, 8)) break;
      a = {ReadLittleEndian(reader, 8), 0};
    } else if (testing::OperandCount(op) == 1) {
      if (!Has(reader, 10)) break;
      a = ReadExtended(reader);
    } else {
      if (!Has(reader, near ? 14 : 20)) break;
      a = ReadExtended(reader);
      b = near ? ReadNear(reader, a) : ReadExtended(reader);
    }
    RunBoth(op, a, b);
  }
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if constexpr (lexdrill::x87::kAvailable) {
    lexdrill::x87::SetControlWord(lexdrill::x87::kMaskedControlWord);
  }
  std::atexit(lexdrill::ReportPairs);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lexdrill::RunRecords(data, size);
  return 0;
}
