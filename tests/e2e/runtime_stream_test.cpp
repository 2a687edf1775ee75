// Run-time errors, Break and start-up on redirected streams: the exact bytes and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using BreakTest = NeedsTheDrill;
using InterruptTest = NeedsTheDrill;
using BellTest = NeedsTheDrill;
using ArithmeticFaultTest = NeedsTheDrill;
using StartUpTest = NeedsTheDrill;

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\n\r\n";

TEST_F(BreakTest, ABreakByteEndsTheRunWithBreakRightAfterThePrompt) {
  RunOptions options;
  options.input = "EIGH\x03THIS IS NEVER READ\r\n";
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 0);
  // The unfinished answer is not copied out: only finished lines are.
  EXPECT_EQ(result.output, kTitle + "DIEZ Y OCHO? *Break*");
  EXPECT_EQ(result.inputConsumed, 5);
}

// Ctrl+C does nothing for the whole run, up to the exit itself: a test build raises SIGINT
// after the clean-up, just before the exit.
TEST_F(InterruptTest, ACtrlCJustBeforeTheExitChangesNothing) {
  struct Case {
    const char* name;
    std::string input;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {"normal end", Fixture("all_right.in"), 0},
      {"input ends", Fixture("ends_mid_drill.in"), 255},
      {"Break", "EIGH\x03", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.binary = BinaryPath("lexdrill-interrupt-at-exit");
    options.input = c.input;
    options.controllingTerminal = true;  // the keys are on the terminal
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST_F(BellTest, BellsGoToTheRedirectedOutputInOrder) {
  // 300 bytes of one answer go into the line in groups of 16. After 15 groups (240 bytes)
  // the next would make it 256 bytes long: it and the two after it are refused whole, each with
  // one bell; the last 12 bytes, closed by the CR, still fit (252). The bells come out at once,
  // the line when it is finished.
  RunOptions options;
  options.input = std::string(300, 'A') + "\r\n";
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 255);  // the input ends while the drill asks again
  const std::string expected = kTitle + "DIEZ Y OCHO? \a\a\a" + std::string(252, 'A') +
                               "\r\nTRY AGAIN? \r\nUnprintable error";
  EXPECT_EQ(result.output.substr(0, expected.size()), expected);
}

TEST_F(ArithmeticFaultTest, PairCountZeroReportsOverflowAtTheRatio) {
  // 0 / 0 is an invalid operation, on the 80-bit unit and in software (NO87) alike.
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{}, std::vector<std::string>{"NO87="}}) {
    SCOPED_TRACE(environment.empty() ? "unit" : "software");
    RunOptions options;
    options.binary = BinaryPath("lexdrill-zero-pairs");
    options.environment = environment;
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.output,
              "NO PAIRS TODAY\r\n\r\n\r\nOverflow in module LEXDRILL at address 1000:00DF\r\n");
  }
}

TEST_F(StartUpTest, No87ValueIsTheFirstOutput) {
  struct Case {
    std::string entry;
    std::string first;
  };
  const Case cases[] = {
      {"NO87=Software arithmetic", "Software arithmetic\r\n"},
      {"NO87=   spaced out ", "spaced out \r\n"},
      {"NO87=", ""},
      {"NO87=    ", ""},
      {"no87=ignored", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    RunOptions options;
    options.input = Fixture("all_right.in");
    options.environment = {c.entry};
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, c.first + Fixture("all_right.out"));
  }
}

}  // namespace
}  // namespace lexdrill::e2e
