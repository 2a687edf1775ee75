// The word list reader on arbitrary bytes.
// Input: flags (bits 0-1 the separator before any header: tab, comma, semicolon, pipe; bit 2
// reversed), then the bytes of the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "fuzz_check.h"
#include "lists/word_list.h"
#include "models/text_screen.h"

namespace lexdrill {
namespace {

// What every pair of a list that is not refused holds: texts of 1 to 255 code page bytes that
// show as glyphs, and an answer that is typed as one item.
void CheckPair(const ListPair& pair) {
  FUZZ_CHECK(!pair.prompt.empty() && pair.prompt.size() <= kLongestListText);
  FUZZ_CHECK(!pair.answer.empty() && pair.answer.size() <= kLongestListText);
  for (const char c : pair.prompt)
    FUZZ_CHECK(!IsScreenControl(static_cast<std::uint8_t>(c)));
  for (const char c : pair.answer) {
    const auto byte = static_cast<std::uint8_t>(c);
    FUZZ_CHECK((byte >= 0x20 && byte < 0x7F) || byte >= 0x80);
    FUZZ_CHECK(c != '"');
  }
  FUZZ_CHECK(pair.answer.front() != ' ' && pair.answer.back() != ' ');
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexdrill;
  if (size < 1) return 0;
  constexpr std::array<char, 4> kSeparators{'\t', ',', ';', '|'};
  const ListReading reading{kSeparators[data[0] & 3], (data[0] & 4) != 0};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Exactly the room the reader is promised: the sanitizer sees any write past it.
  auto bytes = std::make_unique_for_overwrite<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.data(), text.size());
  WordList list;
  AddPairs(list, std::array<ListPair, 1>{{{"before", "BEFORE"}}}, false);
  const std::optional<ListRefusal> refusal =
      ReadWordList(std::move(bytes), text.size(), reading, list);
  if (refusal) {
    FUZZ_CHECK(!refusal->reason.empty());
    FUZZ_CHECK(refusal->line <=
               static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    FUZZ_CHECK(refusal->line > 0 || refusal->column == 0);
    // A refused file adds no pair to the list.
    FUZZ_CHECK(list.pairs.size() == 1);
  }
  for (std::size_t i = 0; i < list.pairs.size(); ++i)
    CheckPair(PairAt(list, i));
  // The first pair is still the one there before.
  FUZZ_CHECK(PairAt(list, 0).prompt == "before");
  return 0;
}
