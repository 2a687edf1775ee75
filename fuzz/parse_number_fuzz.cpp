// ParseNumber on arbitrary bytes, in software and on the 80-bit unit, which must agree.
// Input: the start position (one byte), then the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/single.h"
#include "fuzz_check.h"
#include "items/parse_number.h"
#include "support/raise_capture.h"

namespace lexdrill {
namespace {

struct Outcome {
  std::uint16_t raised = 0;
  ParsedNumber parsed;
};

Outcome Parse(std::string_view text, std::size_t start, ArithmeticUnit unit) {
  Outcome outcome;
  SelectArithmetic(unit);
  outcome.raised = testing::RaisedBy([&] { outcome.parsed = ParseNumber(text, start); });
  ShutDownArithmetic();
  SelectArithmetic(ArithmeticUnit::Software);
  return outcome;
}

bool Same(const Outcome& a, const Outcome& b) {
  if (a.raised != 0 || b.raised != 0) return a.raised == b.raised;
  return a.parsed.value == b.parsed.value && a.parsed.end == b.parsed.end &&
         a.parsed.whole16 == b.parsed.whole16 && a.parsed.whole32 == b.parsed.whole32;
}

void CheckParsed(std::string_view text, std::size_t start, const Outcome& outcome) {
  if (outcome.raised != 0) {
    FUZZ_CHECK(outcome.raised == error::kOverflow || outcome.raised == error::kTypeMismatch);
    return;
  }
  const ParsedNumber& parsed = outcome.parsed;
  const std::size_t from = start < text.size() ? start : text.size();
  // The number text lies between the start and the first NUL after it.
  const std::size_t nul = text.find('\0', from);
  const std::size_t limit = nul == std::string_view::npos ? text.size() : nul;
  FUZZ_CHECK(parsed.end >= from);
  FUZZ_CHECK(parsed.end <= limit);
  FUZZ_CHECK(std::isfinite(parsed.value));
  if (parsed.whole16) {
    FUZZ_CHECK(parsed.value == std::trunc(parsed.value));
    FUZZ_CHECK(parsed.value >= -32768 && parsed.value <= 32767);
  }
  if (parsed.whole32) {
    FUZZ_CHECK(parsed.value == std::trunc(parsed.value));
    FUZZ_CHECK(parsed.value >= -2147483648.0 && parsed.value <= 4294967295.0);
  }
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexdrill;
  if (size == 0) return 0;
  const std::size_t start = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const Outcome outcome = Parse(text, start, ArithmeticUnit::Software);
  CheckParsed(text, start, outcome);
  // The 80-bit unit reads every text to the same value, or to the same error.
  if (CoprocessorAvailable()) {
    FUZZ_CHECK(Same(Parse(text, start, ArithmeticUnit::Coprocessor), outcome));
  }
  if (outcome.raised != 0) return 0;
  // The bytes after the number text play no part: cut there, the text reads the same.
  const std::string kept(text.substr(0, outcome.parsed.end));
  FUZZ_CHECK(Same(Parse(kept, start, ArithmeticUnit::Software), outcome));
  return 0;
}
