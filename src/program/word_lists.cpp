#include "program/word_lists.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "core/single.h"
#include "core/string_value.h"
#include "items/data_store.h"
#include "platform/file_bytes.h"

namespace lexdrill {
namespace {

// The built-in vocabulary as a list: its title and its pairs, read by the drill's own item
// rules (before start-up, the string space is as the program starts with it).
void AddBuiltInPairs(WordList& list, bool reverse) {
  ReadPosition position;
  StringValue title;
  Single count;
  ReadItem(DataStore(), position, title);
  ReadItem(DataStore(), position, count);
  list.title = title.View();
  std::vector<std::string> texts;
  for (long i = RoundToWhole(Widen(count)) * 2; i > 0; --i) {
    StringValue text;
    ReadItem(DataStore(), position, text);
    texts.emplace_back(text.View());
  }
  std::vector<ListPair> pairs;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    pairs.push_back({texts[i], texts[i + 1]});
  AddPairs(list, pairs, reverse);
}

// A file's refusal: its name, the line and column where they are known, and why.
std::string FileRefusal(std::string_view name, const ListRefusal& refusal) {
  std::string place = Escaped(name, true);
  if (refusal.line > 0) place += ":" + std::to_string(refusal.line);
  if (refusal.column > 0) place += ":" + std::to_string(refusal.column);
  return ComplaintLine(place + ": " + refusal.reason);
}

// Reads every file of the choice into list; the refusal of the first that cannot be drilled.
std::string ReadFiles(const PairChoice& choice, WordList& list) {
  for (const char* name : choice.files) {
    platform::FileBytes file = platform::ReadRegularFile(name);
    if (file.error != 0) {
      const std::string why = file.error == platform::kNotRegularFile ? "not a regular file"
                                                                      : std::strerror(file.error);
      return ComplaintLine(Escaped(name, true) + ": " + why);
    }
    const ListReading reading{DefaultSeparator(name), choice.reverse};
    if (std::optional<ListRefusal> refusal =
            ReadWordList(std::move(file.bytes), file.size, reading, list)) {
      return FileRefusal(name, *refusal);
    }
  }
  if (!list.titled) list.title = TitleOfFileName(choice.files.front());
  return {};
}

// A seed no run repeats: from the system's random source, else from the clock.
std::uint64_t RandomSeed() {
  try {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
  } catch (const std::exception&) {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  }
}

}  // namespace

PreparedPairs PreparePairs(const PairChoice& choice) {
  PreparedPairs prepared;
  if (choice.files.empty() && !choice.reverse && !choice.shuffle && !choice.count) {
    return prepared;
  }
  try {
    prepared.list = std::make_unique<WordList>();
    WordList& list = *prepared.list;
    if (choice.files.empty()) {
      AddBuiltInPairs(list, choice.reverse);
    } else {
      prepared.refusal = ReadFiles(choice, list);
      if (!prepared.refusal.empty()) {
        prepared.list.reset();
        return prepared;
      }
    }
    std::optional<std::uint64_t> seed = choice.seed;
    if (choice.shuffle && !seed) seed = RandomSeed();
    ChoosePairs(list, seed, choice.count.value_or(SIZE_MAX));
    if (list.pairs.size() > kMostPairs) {
      prepared.list.reset();
      prepared.refusal = ComplaintLine("a run drills at most " + std::to_string(kMostPairs) +
                                       " pairs: choose some with --pairs");
    }
  } catch (const std::bad_alloc&) {
    prepared.list.reset();
    prepared.refusal = ComplaintLine(std::strerror(ENOMEM));
  }
  return prepared;
}

}  // namespace lexdrill
