// The pairs a command line asks for, made ready before start-up: the word lists' files read
// and checked, or the built-in vocabulary taken as a list when the pairs are to be chosen, or
// reversed; a list that cannot be drilled is refused in one line, and nothing else is touched.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "lists/word_list.h"
#include "program/options.h"

namespace lexdrill {

// The most pairs a run drills: every score up to twice as many points is a whole number that a
// Single holds exactly.
inline constexpr std::size_t kMostPairs = std::size_t{1} << 23;

struct PreparedPairs {
  std::unique_ptr<WordList> list;  // none: the built-in vocabulary, read as the drill goes
  std::string refusal;             // a line for standard error, ended by LF; empty: none
};

PreparedPairs PreparePairs(const PairChoice& choice);

}  // namespace lexdrill
