// The drill: each Spanish text in turn, the English answer typed, a second try, the correct
// answer shown until it is typed right, and the score as a whole percentage. A word list's
// pairs are drilled the same way: its title, its number of pairs, each prompt and answer.
#pragma once

#include <array>

#include "core/single.h"
#include "core/string_value.h"
#include "items/data_store.h"
#include "lists/word_list.h"

namespace lexdrill {

// The drill's variables: program-wide, cleared at start (numbers 0, texts empty).
struct DrillVariables {
  StringValue title;
  Single pairCount;
  Single points;
  std::array<StringValue, 3> feedbackTexts;
  Single pairLimit;
  Single pairIndex;
  StringValue spanishText;
  StringValue englishText;
  Single wrongTries;
  StringValue answer;
  Single ratio;
  Single delayCounter;
  ReadPosition readPosition;  // the vocabulary's one read position
  // A word list in place of the built-in vocabulary, and the next of its texts (two a pair).
  const WordList* list = nullptr;
  std::size_t listPosition = 0;
};

// Runs the drill from the first clear to the end of the program; never returns.
[[noreturn]] void RunDrill(DrillVariables& v);

// The shown percentage for a stored ratio: floor(ratio * 100 + 0.5), formed at extended
// precision from the stored Single.
Single ShownPercentage(Single ratio);

// The stored ratio for a number of points out of pairCount pairs (two points each).
Single ScoreRatio(Single points, Single pairCount);

}  // namespace lexdrill
