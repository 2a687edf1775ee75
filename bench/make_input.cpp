// bench_input: an answers file of a given size that the drill reads to its last byte.
//
//   bench_input --right FILE --size BYTES --out FILE
//
// FILE holds the twenty right answers, one per CR LF line, in the drill's order. Before each
// right answer come wrong ones of every kind (plain, blanks around, quoted, lower case, a
// comma that asks for the line again, tab, backspace and Esc bytes, a line past 255 bytes), so
// that the drill keeps asking the same pair until its right answer; the last right answer
// ends the file. The output is exactly BYTES long when BYTES leaves room for the right answers.
#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace lexdrill::bench {
namespace {

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at) + "\r\n");
    at = end + 2;
  }
  return lines;
}

// Wrong for every pair of the vocabulary: none of these is any pair's English text.
std::vector<std::string> WrongAnswers() {
  return {
      "NINE\r\n",
      "  SEVENTEEN  \r\n",
      "\"TWENTY ONE\"\r\n",
      "a lower case wrong answer\r\n",
      "SIXTEEN,SEVENTEEN\r\n",  // two items: asked again, no try counted
      "TAB\tBED\r\n",
      "BACKSPACE\bX\r\n",
      "ERASED\x1bSTILL WRONG\r\n",
      "X\r\n",
      std::string(300, 'Q') + "\r\n",  // past 255 bytes: the rest rings the bell
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n",
  };
}

int Main(const std::vector<std::string>& arguments) {
  const std::string rightPath = OptionValue(arguments, "--right", "");
  const int size = OptionNumber(arguments, "--size", -1);
  const std::string outPath = OptionValue(arguments, "--out", "");
  if (rightPath.empty() || size < 0 || outPath.empty()) {
    Fail("usage: bench_input --right FILE --size BYTES --out FILE");
  }
  const std::vector<std::string> right = LinesOf(ReadWholeFile(rightPath));
  if (right.empty()) Fail(rightPath + " holds no answers");
  std::size_t rightBytes = 0;
  for (const std::string& line : right)
    rightBytes += line.size();

  const std::vector<std::string> wrong = WrongAnswers();
  const std::size_t target = static_cast<std::size_t>(size);
  const std::size_t filler = target > rightBytes ? target - rightBytes : 0;
  std::string bytes;
  std::size_t next = 0;
  std::size_t rightSoFar = 0;
  for (std::size_t pair = 0; pair < right.size(); ++pair) {
    // Each pair gets its share of the wrong answers; the last line of a share is cut to fit.
    const std::size_t shareEnd = rightSoFar + filler * (pair + 1) / right.size();
    while (bytes.size() < shareEnd) {
      std::string line = wrong[next++ % wrong.size()];
      const std::size_t room = shareEnd - bytes.size();
      if (line.size() > room) line = std::string(room >= 2 ? room - 2 : 0, 'W') + "\r\n";
      if (line.size() > room) line = std::string(room, '\n');  // LF bytes are ignored
      bytes += line;
    }
    bytes += right[pair];
    rightSoFar += right[pair].size();
  }

  WriteWholeFile(outPath, bytes);
  std::printf("bytes=%zu\n", bytes.size());
  return 0;
}

}  // namespace
}  // namespace lexdrill::bench

int main(int argc, char** argv) {
  return lexdrill::bench::Main(lexdrill::bench::ArgumentsOf(argc, argv));
}
