// Raising an error below the program: to an installed catcher, or, with no ending installed,
// the end of the process with exit code 255 and nothing written.
#include "core/errors.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace lexdrill {
namespace {

TEST(RaiseErrorTest, TheCatcherTakesTheErrorWithItsCallSite) {
  SetQuizActive(true);
  CallFrom(0x00A9);
  RuntimeError caught;
  try {
    ErrorCatcher catcher;
    RaiseError(error::kTypeMismatch);
  } catch (const RuntimeError& raised) {
    caught = raised;
  }
  SetQuizActive(false);
  EXPECT_EQ(caught.number, error::kTypeMismatch);
  EXPECT_EQ(caught.location.segment, kQuizCodeSegment);
  EXPECT_EQ(caught.location.offset, 0x00A9);
}

TEST(RaiseErrorTest, WithoutAnEndingTheProcessEndsWith255AndWritesNothing) {
  struct Case {
    const char* name;
    bool breakKey;
    bool quizActive;
  };
  const Case cases[] = {
      {"an error while the quiz runs", false, true},
      {"an error before it runs, past an installed catcher", false, false},
      {"Break", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1);
      InstallEndings({});
      SetQuizActive(c.quizActive);
      if (c.breakKey) BreakProgram();
      if (c.quizActive) RaiseError(error::kOutOfData);
      ErrorCatcher outsideTheQuiz;  // not taken: the quiz does not run
      RaiseError(error::kOutOfData);
    }
    close(out[1]);
    char byte;
    EXPECT_EQ(read(out[0], &byte, 1), 0);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
  }
}

}  // namespace
}  // namespace lexdrill
