// ScanItem on arbitrary bytes.
// Input: the start position (one byte), the item kind (low bit of one byte), then the text.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "fuzz_check.h"
#include "items/scan_item.h"
#include "support/raise_capture.h"

namespace lexdrill {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

void CheckScanned(std::string_view text, std::size_t start, ItemKind kind,
                  const ScannedItem& scanned) {
  const std::size_t from = start < text.size() ? start : text.size();
  const std::size_t nul = text.find('\0', from);
  const std::size_t bodyEnd = nul == std::string_view::npos ? text.size() : nul;

  // The scan moves on, so that a caller taking items one after another always ends.
  FUZZ_CHECK(scanned.next <= text.size());
  FUZZ_CHECK(scanned.next > from || from >= bodyEnd);
  if (scanned.separator == 0) {
    FUZZ_CHECK(scanned.next == bodyEnd || scanned.next == bodyEnd + 1);
  } else {
    FUZZ_CHECK(scanned.next >= 1 && scanned.next <= bodyEnd);
    FUZZ_CHECK(static_cast<std::uint8_t>(text[scanned.next - 1]) == scanned.separator);
    FUZZ_CHECK(!IsBlank(static_cast<char>(scanned.separator)));
  }

  if (kind == ItemKind::Number) {
    const float number = std::bit_cast<float>(scanned.number.Bits());
    FUZZ_CHECK(std::isfinite(number));
    FUZZ_CHECK(std::fabs(number) <= FLT_MAX);
    return;
  }
  // A text item is a piece of the scanned text: from its first non-blank byte (after the
  // opening quote, if that byte is one), before the NUL and before its separator.
  std::size_t at = from;
  while (at < bodyEnd && IsBlank(text[at]))
    ++at;
  const bool quoted = at < bodyEnd && text[at] == '"';
  const std::string_view item = scanned.text;
  if (item.empty()) return;
  FUZZ_CHECK(item.data() == text.data() + at + (quoted ? 1 : 0));
  FUZZ_CHECK(item.data() + item.size() <= text.data() + bodyEnd);
  if (quoted) {
    FUZZ_CHECK(item.find('"') == std::string_view::npos);
  } else {
    FUZZ_CHECK(item.find(',') == std::string_view::npos);
    FUZZ_CHECK(item.back() != ' ');
  }
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexdrill;
  if (size < 2) return 0;
  const std::size_t start = data[0];
  const ItemKind kind = (data[1] & 1) != 0 ? ItemKind::Number : ItemKind::Text;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  ScannedItem scanned;
  const std::uint16_t raised = testing::RaisedBy([&] { scanned = ScanItem(text, start, kind); });
  if (raised != 0) {
    // Only a number item can fail, with the number errors.
    FUZZ_CHECK(kind == ItemKind::Number);
    FUZZ_CHECK(raised == error::kOverflow || raised == error::kTypeMismatch);
    return 0;
  }
  CheckScanned(text, start, kind, scanned);
  return 0;
}
