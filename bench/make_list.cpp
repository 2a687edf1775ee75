// bench_list: a word list of a given number of pairs, as a user's long list would be: a
// flashcard export's headers, then Spanish-looking prompts with accents and English-looking
// answers, a tab between them; the first pair is the built-in first one, so that the same
// question marks the start on the terminal.
//
//   bench_list --pairs N --out FILE
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support.h"

namespace lexdrill::bench {
namespace {

constexpr std::array<const char*, 16> kSpanish = {"ca",
                                                  "\xc3\xb1o",
                                                  "l\xc3\xa9",
                                                  "ri",
                                                  "to",
                                                  "ma",
                                                  "g\xc3\xbc"
                                                  "e",
                                                  "sa",
                                                  "ci\xc3\xb3n",
                                                  "de",
                                                  "p\xc3\xa9",
                                                  "lu",
                                                  "ra",
                                                  "mi",
                                                  "jo",
                                                  "c\xc3\xa1"};
constexpr std::array<const char*, 12> kEnglish = {"wa", "ter", "ing",  "so",  "me",  "ly",
                                                  "ka", "ro",  "tion", "pen", "sil", "ba"};

// A fixed sequence, so that every run measures the same list.
struct Sequence {
  std::uint32_t state = 12345;
  std::uint32_t Next(std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  }
};

template <std::size_t N>
std::string Word(Sequence& sequence, const std::array<const char*, N>& syllables) {
  std::string word;
  for (std::uint32_t i = 0, count = 2 + sequence.Next(2); i < count; ++i)
    word += syllables[sequence.Next(N)];
  return word;
}

int Main(const std::vector<std::string>& arguments) {
  const int pairs = OptionNumber(arguments, "--pairs", -1);
  const std::string outPath = OptionValue(arguments, "--out", "");
  if (pairs < 1 || outPath.empty()) Fail("usage: bench_list --pairs N --out FILE");
  std::string bytes = "#separator:tab\n#html:false\n#deck:A LONG LIST\nDIEZ Y OCHO\tEIGHTEEN\n";
  Sequence sequence;
  for (int i = 1; i < pairs; ++i) {
    bytes += Word(sequence, kSpanish) + " " + Word(sequence, kSpanish) + "\t" +
             Word(sequence, kEnglish) + " " + Word(sequence, kEnglish) + "\n";
  }
  WriteWholeFile(outPath, bytes);
  std::printf("bytes=%zu pairs=%d\n", bytes.size(), pairs);
  return 0;
}

}  // namespace
}  // namespace lexdrill::bench

int main(int argc, char** argv) {
  return lexdrill::bench::Main(lexdrill::bench::ArgumentsOf(argc, argv));
}
