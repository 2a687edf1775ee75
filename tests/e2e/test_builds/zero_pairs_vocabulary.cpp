// A test build's vocabulary: a title and a pair count of 0, so that the score's ratio is
// 0 divided by 0.
#include "items/data_store.h"

namespace lexdrill {
namespace {

// clang-format off
constexpr char kRecords[] =
    "\x26\x02" " NO PAIRS TODAY" "\0"
    "\x54\x02" " 0" "\0"
    "\xFF\xFF" "\x01" "\0";
// clang-format on

constexpr auto kStore = RecordBlock(kRecords);

}  // namespace

std::span<const std::uint8_t> DataStore() {
  return kStore;
}

}  // namespace lexdrill
