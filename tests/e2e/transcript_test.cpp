// Whole runs on redirected streams: an answers file in, the output compared byte for byte.
#include <gtest/gtest.h>

#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

struct Transcript {
  const char* name;  // fixtures <name>.in and <name>.out
  int exitCode;
};

void PrintTo(const Transcript& transcript, std::ostream* out) {
  *out << transcript.name;
}

class TranscriptTest : public ::testing::TestWithParam<Transcript> {};

TEST_P(TranscriptTest, OutputMatchesByteForByte) {
  const Transcript& transcript = GetParam();
  RunOptions options;
  options.input = Fixture(std::string(transcript.name) + ".in");
  const RunResult result = RunProgram(options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, transcript.exitCode);
  EXPECT_EQ(result.output, Fixture(std::string(transcript.name) + ".out"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TranscriptTest,
    ::testing::Values(Transcript{"all_right", 0},      // score 100
                      Transcript{"wrong_answers", 0},  // second tries, shown answers: 93
                      Transcript{"item_rules", 0},     // redo, quotes, blanks, case: 95
                      Transcript{"ends_mid_drill", 255}, Transcript{"lf_only", 255}),
    [](const ::testing::TestParamInfo<Transcript>& info) { return std::string(info.param.name); });

TEST(StreamInputTest, ReadsExactlyUpToTheLastCarriageReturn) {
  RunOptions options;
  const std::string answers = Fixture("all_right.in");
  options.input = answers + "LEFT OVER\r\n";
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, Fixture("all_right.out"));
  // The line feed after the last answer's carriage return, and what follows, stay unread.
  EXPECT_EQ(result.inputConsumed, static_cast<long>(answers.size() - 1));
}

TEST(StreamOutputTest, AFailingOutputDoesNotEndTheRun) {
  // A reader that has gone away, and a full device: the bytes are lost, the run goes on to
  // its normal end.
  for (const OutputKind kind : {OutputKind::BrokenPipe, OutputKind::DevFull}) {
    RunOptions options;
    options.input = Fixture("all_right.in");
    options.outputKind = kind;
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
  }
}

TEST(StreamInputTest, APipeThatEndsMidAnswerIsTheEndOfInput) {
  RunOptions options;
  options.inputKind = InputKind::Pipe;
  options.input = Fixture("ends_mid_drill.in");
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, Fixture("ends_mid_drill.out"));
}

}  // namespace
}  // namespace lexdrill::e2e
