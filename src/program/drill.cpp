#include "program/drill.h"

#include <cstdint>

#include "console/console_ops.h"
#include "core/run_state.h"
#include "items/upper_case.h"
#include "program/termination.h"

namespace lexdrill {
namespace {

// The points each of the drill's calls into the run-time returns to: a report names the call
// site of the failing operation by these offsets (segment kQuizCodeSegment). The manual page's
// EXIT STATUS lists the ones that can fail.
namespace site {
constexpr std::uint16_t kClearAtStart = 0x0010;
constexpr std::uint16_t kReadTitle = 0x0019;
constexpr std::uint16_t kPrintTitle = 0x0022;
constexpr std::uint16_t kPrintEmptyLine = 0x002B;
constexpr std::uint16_t kReadPairCount = 0x0034;
constexpr std::uint16_t kSetTryAgain = 0x003D;
constexpr std::uint16_t kSetCorrectAnswer = 0x0046;
constexpr std::uint16_t kCopyCorrectAnswer = 0x004F;
constexpr std::uint16_t kReadSpanish = 0x0061;
constexpr std::uint16_t kReadEnglish = 0x006A;
constexpr std::uint16_t kPrintSpanish = 0x0073;
constexpr std::uint16_t kAskAnswer = 0x007C;
constexpr std::uint16_t kUpperCaseAnswer = 0x008E;
constexpr std::uint16_t kClearAfterAnswer = 0x0097;
constexpr std::uint16_t kCompareAnswer = 0x00A0;
constexpr std::uint16_t kPrintFeedback = 0x00A9;
constexpr std::uint16_t kCountWrongTry = 0x00B2;
constexpr std::uint16_t kPrintEnglish = 0x00BB;
constexpr std::uint16_t kAddPoints = 0x00C4;
constexpr std::uint16_t kPrintPairEnd = 0x00CD;
constexpr std::uint16_t kNextPair = 0x00D6;
constexpr std::uint16_t kFormRatio = 0x00DF;
constexpr std::uint16_t kPrintScoreText = 0x00E8;
constexpr std::uint16_t kPrintScore = 0x00F1;
constexpr std::uint16_t kPrintPercentSign = 0x00FA;
constexpr std::uint16_t kPause = 0x0103;
constexpr std::uint16_t kEnd = 0x010C;
}  // namespace site

constexpr std::string_view kTryAgain = "TRY AGAIN";
constexpr std::string_view kCorrectAnswerIs = "THE CORRECT ANSWER IS:";
constexpr std::string_view kYourScoreIs = "YOUR SCORE IS ";
constexpr std::string_view kPercentSign = "%";
constexpr std::string_view kEmpty = "";
constexpr Single kHalf = Single::FromBits(0x3F000000);  // 0.5

// The next text of the vocabulary into target: the built-in store's next item, or the word
// list's next prompt or answer.
void ReadText(DrillVariables& v, StringValue& target) {
  if (v.list == nullptr) {
    ReadItem(DataStore(), v.readPosition, target);
    return;
  }
  const ListPair pair = PairAt(*v.list, v.listPosition / 2);
  target.Assign(v.listPosition % 2 == 0 ? pair.prompt : pair.answer);
  ++v.listPosition;
}

// Asks for one text item and stores it in answer.
void AskAnswer(DrillVariables& v) {
  InputItem item;
  InputItems(kEmpty, {&item, 1}, {});
  v.answer = std::move(*item.text);
}

// One pass of the pair loop: from reading the pair to the right answer.
void AskPair(DrillVariables& v) {
  CallFrom(site::kReadSpanish);
  ReadText(v, v.spanishText);
  CallFrom(site::kReadEnglish);
  ReadText(v, v.englishText);
  v.wrongTries = Store(0);
  for (;;) {
    // Show the Spanish text.
    CallFrom(site::kPrintSpanish);
    PrintText(v.spanishText.View(), PrintSeparator::Semicolon);
    for (;;) {
      // Ask; upper-case; clear after every answer, right or wrong.
      CallFrom(site::kAskAnswer);
      AskAnswer(v);
      CallFrom(site::kUpperCaseAnswer);
      v.answer = UpperCase(v.answer);
      CallFrom(site::kClearAfterAnswer);
      ClearScreen();
      CallFrom(site::kCompareAnswer);
      // Both sides upper-cased: the built-in answers are capitals already, a list's as written.
      if (UpperCase(v.answer) == UpperCase(v.englishText)) {
        CallFrom(site::kAddPoints);
        v.points = Store((2 - Widen(v.wrongTries)) + Widen(v.points));
        CallFrom(site::kPrintPairEnd);
        PrintText(kEmpty, PrintSeparator::End);
        return;
      }
      // Wrong: the feedback for this try, then the second try on the same line, or the
      // correct answer and the Spanish text again.
      const long k = RoundToWhole(Widen(v.wrongTries));
      CallFrom(site::kPrintFeedback);
      PrintText(v.feedbackTexts[k].View(), PrintSeparator::Semicolon);
      CallFrom(site::kCountWrongTry);
      v.wrongTries = Store(Widen(v.wrongTries) + 1);
      if (Widen(v.wrongTries) == 1) continue;
      CallFrom(site::kPrintEnglish);
      PrintText(v.englishText.View(), PrintSeparator::End);
      v.wrongTries = Store(2);
      break;
    }
  }
}

}  // namespace

Single ScoreRatio(Single points, Single pairCount) {
  return Store(Widen(points) / (Widen(pairCount) * 2));
}

Single ShownPercentage(Single ratio) {
  return Store(Floor(Widen(ratio) * 100 + Widen(kHalf)));
}

void RunDrill(DrillVariables& v) {
  CallFrom(site::kClearAtStart);
  ClearScreen();
  CallFrom(site::kReadTitle);
  if (v.list == nullptr) {
    ReadItem(DataStore(), v.readPosition, v.title);
  } else {
    v.title.Assign(v.list->title);
  }
  CallFrom(site::kPrintTitle);
  PrintText(v.title.View(), PrintSeparator::End);
  CallFrom(site::kPrintEmptyLine);
  PrintText(kEmpty, PrintSeparator::End);
  CallFrom(site::kReadPairCount);
  if (v.list == nullptr) {
    ReadItem(DataStore(), v.readPosition, v.pairCount);
  } else {
    v.pairCount = Store(Extended::FromUint64(v.list->pairs.size()));
  }
  v.points = Store(0);
  CallFrom(site::kSetTryAgain);
  v.feedbackTexts[0].Assign(kTryAgain);
  CallFrom(site::kSetCorrectAnswer);
  v.feedbackTexts[1].Assign(kCorrectAnswerIs);
  CallFrom(site::kCopyCorrectAnswer);
  v.feedbackTexts[2] = v.feedbackTexts[1];

  // The pair loop: the limit taken once, the test before every pass.
  v.pairLimit = v.pairCount;
  v.pairIndex = Store(1);
  while (!(Widen(v.pairIndex) > Widen(v.pairLimit))) {
    AskPair(v);
    CallFrom(site::kNextPair);
    v.pairIndex = Store(Widen(v.pairIndex) + 1);
  }

  CallFrom(site::kFormRatio);

  v.ratio = ScoreRatio(v.points, v.pairCount);
  CallFrom(site::kPrintScoreText);
  PrintText(kYourScoreIs, PrintSeparator::Semicolon);
  CallFrom(site::kPrintScore);
  PrintNumber(ShownPercentage(v.ratio), PrintSeparator::Semicolon);
  CallFrom(site::kPrintPercentSign);
  PrintText(kPercentSign, PrintSeparator::End);

  // The closing pause: 500 passes of an empty counted loop.
  CallFrom(site::kPause);
  for (v.delayCounter = Store(1); !(Widen(v.delayCounter) > 500);
       v.delayCounter = Store(Widen(v.delayCounter) + 1)) {
  }
  CallFrom(site::kEnd);
  EndProgram();
}

}  // namespace lexdrill
