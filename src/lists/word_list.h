// Users' own word lists: the bytes of a list file in, the pairs to drill or a refusal out.
//
// A list is UTF-8 text (a BOM at the start is allowed) with LF or CR LF line ends. Blank lines
// are skipped. A line whose first character is # is a header or a comment: before the first
// pair, #separator: (tab, comma, semicolon, pipe, or the character itself), #html:, #deck: and
// the #... column: headers of the flashcard programs' plain-text exports count; every other #
// line is a comment. Each other line is a pair: the prompt, the separator, the answer, and
// further fields that are ignored; with a comma or semicolon, fields may be quoted as in
// RFC 4180 (read by libcsv). The tab and pipe forms have no quoting.
//
// Every pair can be answered, or the list is refused: the prompt and the answer are turned into
// code page 437 bytes, each character of them shown by its glyph, and the answer can be typed
// and matched by the item rules (no blank at either end, no double quote, not empty, at most
// the editor's 255 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/edit_session.h"

namespace lexdrill {

// The longest prompt, answer or title, in code page bytes: the line editor's line.
inline constexpr std::size_t kLongestListText = kLineLimit;
static_assert(kLongestListText <= UINT8_MAX, "a pair's record keeps each length in one byte");

// One pair, in code page bytes, as it is asked: the prompt shown, the answer expected.
struct ListPair {
  std::string_view prompt;
  std::string_view answer;
};

// The pairs to drill, in order. Each pair is a record in one of the buffers: the prompt's
// length (one byte), the prompt, the answer's length, the answer.
struct WordList {
  std::string title;    // code page bytes
  bool titled = false;  // a #deck: header gave the title
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<const char*> pairs;
};

ListPair PairAt(const WordList& list, std::size_t index);

// How a list file is read: its separator until a #separator: header names another, and
// whether each pair is asked the other way round (the answer shown, the prompt expected).
struct ListReading {
  char separator = '\t';
  bool reverse = false;
};

// Why a list is refused, and where: line and column from 1, 0 when the reason is the whole file
// (line 0) or the whole line (column 0).
struct ListRefusal {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string reason;
};

// Reads the size bytes of one list file, held in bytes with room for one more byte after them;
// its pairs join list.pairs, and the list keeps the buffer, whose bytes become the pairs'
// records. The first #deck: header of a list without a title gives the title.
std::optional<ListRefusal> ReadWordList(std::unique_ptr<char[]> bytes, std::size_t size,
                                        const ListReading& reading, WordList& list);

// The separator of a file whose headers name none: a comma for a name ending in .csv, else a
// tab.
char DefaultSeparator(std::string_view path);

// The title a list file's name gives: the name without its folders and its extension, each
// character that has no glyph (or is no UTF-8) shown as '?'.
std::string TitleOfFileName(std::string_view path);

// Pairs that are code page bytes already (the built-in vocabulary's) joined to the list, each
// the other way round with reverse.
void AddPairs(WordList& list, std::span<const ListPair> pairs, bool reverse);

// Keeps count pairs of the list (all when it has fewer): the first ones, or, with a seed, pairs
// chosen at random in a random order that the seed alone decides.
void ChoosePairs(WordList& list, std::optional<std::uint64_t> seed, std::size_t count);

}  // namespace lexdrill
