// The program's endings of a raised error: the report's bytes and the exit code, run in a child
// process with standard output going to a file.
#include "program/endings.h"

#include <gtest/gtest.h>

#include "core/run_state.h"
#include "support/ending_of.h"

namespace lexdrill {
namespace {

TEST(EndingsTest, ReportBytesAndExitCodes) {
  struct Case {
    std::uint16_t number;
    bool quizActive;
    const char* output;
    int exitCode;
  };
  const Case cases[] = {
      // While the quiz runs: the full report at the drill's call site, exit code 255.
      {4, true, "\r\nOut of DATA in module LEXDRILL at address 1000:0034\r\n", 255},
      {62, true, "\r\nUnprintable error in module LEXDRILL at address 1000:0034\r\n", 255},
      {0x9007, true, "\r\nOut of stack space in module LEXDRILL at address 1000:0034\r\n", 255},
      {0x9400, true, "\r\nNo line number in module LEXDRILL at address 1000:0034\r\n", 255},
      {0x9006, true, "\r\nSTOP in module LEXDRILL at address 1000:0034\r\n", 0},  // STOP keeps 0
      {0x9803, true, "\r\nMS-DOS memory-arena error\r\n", 255},                   // fatal
      // Before the quiz runs: the text alone and the exit code unchanged, or the start-up
      // layer form with 255.
      {0x9803, false, "MS-DOS memory-arena error", 0},
      {0x9007, false, "Out of stack space", 0},
      {0x9A02, false, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const Ending ending = EndingOf([&] {
      SetQuizActive(c.quizActive);
      CallFrom(0x0034);
      RaiseError(c.number);
    });
    EXPECT_EQ(ending.output, c.output);
    EXPECT_EQ(ending.exitCode, c.exitCode);
  }
}

TEST(EndingsTest, StartupLayerErrors) {
  struct Case {
    std::uint8_t k;
    const char* output;
  };
  const Case cases[] = {
      {4, "\r\nrun-time error R6004\r\n- MS-DOS 2.10 or later required"},
      {2, "\r\nrun-time error R6002\r\n- floating point not loaded\r\n"},
  };
  for (const Case& c : cases) {
    const Ending ending = EndingOf([&] { StartupLayerError(c.k); });
    EXPECT_EQ(ending.output, c.output);
    EXPECT_EQ(ending.exitCode, 255);
  }
}

TEST(EndingsTest, AnInstalledCatcherReceivesTheNumberOnce) {
  SetQuizActive(true);
  std::uint16_t caught = 0;
  try {
    ErrorCatcher catcher;
    RaiseError(6);
  } catch (const RuntimeError& error) {
    caught = error.number;
  }
  EXPECT_EQ(caught, 6);
  // The catcher removed itself: the next error is reported and ends the run.
  const Ending ending = EndingOf([] {
    ErrorCatcher catcher;
    try {
      RaiseError(13);
    } catch (const RuntimeError&) {
    }
    CallFrom(0x00A9);
    RaiseError(13);
  });
  EXPECT_EQ(ending.output, "\r\nType mismatch in module LEXDRILL at address 1000:00A9\r\n");
  EXPECT_EQ(ending.exitCode, 255);
  SetQuizActive(false);
}

}  // namespace
}  // namespace lexdrill
