// Whole runs on redirected streams: an answers file in, the output compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "needs.h"
#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

using StreamInputTest = NeedsTheDrill;
using StreamOutputTest = NeedsTheDrill;

struct Transcript {
  const char* name;  // fixtures <name>.in and <name>.out
  int exitCode;
};

void PrintTo(const Transcript& transcript, std::ostream* out) {
  *out << transcript.name;
}

// Who does the arithmetic: the 80-bit unit where there is one (no NO87), or software (NO87
// present, empty or with a text, which then comes first).
struct Arithmetic {
  const char* name;
  std::vector<std::string> environment;
  std::string first;  // what the output starts with
};

void PrintTo(const Arithmetic& arithmetic, std::ostream* out) {
  *out << arithmetic.name;
}

class TranscriptTest : public NeedsTheDrill,
                       public ::testing::WithParamInterface<std::tuple<Transcript, Arithmetic>> {};

TEST_P(TranscriptTest, OutputMatchesByteForByte) {
  const auto& [transcript, arithmetic] = GetParam();
  RunOptions options;
  options.input = Fixture(std::string(transcript.name) + ".in");
  options.environment = arithmetic.environment;
  const RunResult result = RunProgram(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, transcript.exitCode);
  EXPECT_EQ(result.output, arithmetic.first + Fixture(std::string(transcript.name) + ".out"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TranscriptTest,
    ::testing::Combine(
        ::testing::Values(Transcript{"all_right", 0},      // score 100
                          Transcript{"wrong_answers", 0},  // second tries, shown answers: 93
                          Transcript{"item_rules", 0},     // redo, quotes, blanks, case: 95
                          Transcript{"ends_mid_drill", 255}, Transcript{"lf_only", 255}),
        ::testing::Values(Arithmetic{"unit", {}, ""}, Arithmetic{"no87_empty", {"NO87="}, ""},
                          Arithmetic{"no87_text", {"NO87=soft"}, "soft\r\n"})),
    [](const auto& test) {
      return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
    });

TEST_F(StreamInputTest, ReadsExactlyUpToTheLastCarriageReturn) {
  RunOptions options;
  const std::string answers = Fixture("all_right.in");
  options.input = answers + "LEFT OVER\r\n";
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, Fixture("all_right.out"));
  // The line feed after the last answer's carriage return, and what follows, stay unread.
  EXPECT_EQ(result.inputConsumed, static_cast<long>(answers.size() - 1));
}

TEST_F(StreamOutputTest, AFailingOutputDoesNotEndTheRun) {
  // A reader that has gone away, and a full device: the bytes are lost, the run goes on to
  // its normal end, which exits 1 for the full device (what it lost is said).
  for (const auto& [kind, exitCode] :
       {std::pair{StreamKind::BrokenPipe, 0}, std::pair{StreamKind::DevFull, 1}}) {
    RunOptions options;
    options.input = Fixture("all_right.in");
    options.outputKind = kind;
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, exitCode);
  }
}

TEST_F(StreamInputTest, APipeThatEndsMidAnswerIsTheEndOfInput) {
  RunOptions options;
  options.inputKind = StreamKind::Pipe;
  options.input = Fixture("ends_mid_drill.in");
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, Fixture("ends_mid_drill.out"));
}

}  // namespace
}  // namespace lexdrill::e2e
