#include "items/scan_item.h"

#include <algorithm>
#include <bit>

#include "core/errors.h"
#include "items/parse_number.h"

namespace lexdrill {
namespace {

constexpr char kQuote = '"';

// Halfway between the largest Single and 2^128: from here up, rounding gives infinity.
constexpr double kSingleOverflow = 0x1.ffffffp127;

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsItemBlank(static_cast<std::uint8_t>(text[at])))
    ++at;
  return at;
}

// Cuts a string item out of text from at; returns the position where scanning goes on.
std::size_t TakeText(std::string_view text, std::size_t at, std::string_view& item) {
  if (at < text.size() && text[at] == kQuote) {
    // Everything up to the closing mark, or to the end when there is none.
    const std::size_t close = std::min(text.find(kQuote, at + 1), text.size());
    item = text.substr(at + 1, close - at - 1);
    return std::min(close + 1, text.size());
  }
  const std::size_t stop = std::min(text.find(',', at), text.size());
  item = text.substr(at, stop - at);
  while (!item.empty() && item.back() == ' ')
    item.remove_suffix(1);
  return stop;
}

// The conversion of a double to binary32 is IEEE's, the same on every processor.
Single ToSingle(double value) {
  if (value >= kSingleOverflow || value <= -kSingleOverflow) RaiseError(error::kOverflow);
  return Single::FromBits(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

}  // namespace

ScannedItem ScanItem(std::string_view text, std::size_t start, ItemKind kind) {
  start = std::min(start, text.size());
  const std::size_t nul = text.find('\0', start);
  const bool endsAtNul = nul != std::string_view::npos;
  const std::string_view body = text.substr(0, endsAtNul ? nul : text.size());

  ScannedItem scanned;
  std::size_t at = SkipBlanks(body, start);
  if (kind == ItemKind::Text) {
    at = TakeText(body, at, scanned.text);
  } else {
    const ParsedNumber number = ParseNumber(body, at);
    scanned.number = ToSingle(number.value);
    at = number.end;
  }

  at = SkipBlanks(body, at);
  if (at < body.size()) {
    scanned.separator = static_cast<std::uint8_t>(body[at]);
    scanned.next = at + 1;
  } else {
    // The end of the text is the separator: a NUL is passed over, the end of the view is not.
    scanned.next = endsAtNul ? body.size() + 1 : body.size();
  }
  return scanned;
}

}  // namespace lexdrill
