#include "items/data_store.h"

#include <string_view>

#include "core/errors.h"
#include "items/scan_item.h"

namespace lexdrill {
namespace {

constexpr std::uint8_t kEndOfData = 0x01;
constexpr std::size_t kFirstText = 2;  // past the first record's line number

// Scans the next item; returns it with the position after it, raising on the way.
ScannedItem NextItem(std::span<const std::uint8_t> store, const ReadPosition& position,
                     ItemKind kind, std::size_t& after) {
  std::size_t at = position.offset.value_or(kFirstText);
  while (at < store.size() && IsItemBlank(store[at]))
    ++at;
  if (at >= store.size() || store[at] == kEndOfData) RaiseError(error::kOutOfData);

  const std::string_view bytes(reinterpret_cast<const char*>(store.data()), store.size());
  ScannedItem item = ScanItem(bytes, at, kind);
  if (item.separator != ',' && item.separator != 0) RaiseError(error::kSyntax);
  after = item.next;
  // At the end of a record, step over the next record's line number.
  if (item.separator == 0) after += 2;
  return item;
}

}  // namespace

void ReadItem(std::span<const std::uint8_t> store, ReadPosition& position, StringValue& target) {
  std::size_t after = 0;
  const ScannedItem item = NextItem(store, position, ItemKind::Text, after);
  target.Assign(item.text);
  position.offset = after;
}

void ReadItem(std::span<const std::uint8_t> store, ReadPosition& position, Single& target) {
  std::size_t after = 0;
  const ScannedItem item = NextItem(store, position, ItemKind::Number, after);
  target = item.number;
  position.offset = after;
}

}  // namespace lexdrill
