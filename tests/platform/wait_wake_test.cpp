// The wait for input that a signal handler ends, on a pipe, the handler's part called as the
// handler would call it: a wake that came before the wait, or just as it begins, ends it at
// once, and once; the descriptor waited on keeps its flags throughout; a child process's wakes
// are its own.
#include "platform/wait_wake.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/in_child.h"
#include "support/scripted_system_calls.h"

namespace lexdrill::platform {
namespace {

using lexdrill::testing::Call;

class WaitWakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lexdrill::testing::ResetSystemCalls();
    ASSERT_EQ(pipe(ends_), 0);
    flags_ = fcntl(ends_[0], F_GETFL);
    SetUpWake();  // a wake another test left is taken
  }
  void TearDown() override {
    lexdrill::testing::ResetSystemCalls();
    close(ends_[0]);
    close(ends_[1]);
  }
  int Flags() const { return fcntl(ends_[0], F_GETFL); }
  int ends_[2] = {-1, -1};
  int flags_ = 0;
};

TEST_F(WaitWakeTest, AWakeBeforeTheWaitEndsItAtOnceAndOnce) {
  WakeWaitFromSignal();
  WakeWaitFromSignal();
  EXPECT_EQ(WaitForInput(ends_[0], -1), WaitEnd::Woken);
  EXPECT_EQ(WaitForInput(ends_[0], 0), WaitEnd::TimedOut) << "both wakes end one wait";
}

// A handler that comes after the run last looked, just before the wait: the wait ends all the
// same, and the descriptor waited on is left as it was, then and after.
TEST_F(WaitWakeTest, AWakeAsTheWaitBeginsEndsItAndLeavesTheDescriptorAlone) {
  int flagsInTheWait = -1;
  lexdrill::testing::Script(lexdrill::testing::Around(Call::Poll, ends_[0], 1, [&] {
    WakeWaitFromSignal();
    flagsInTheWait = Flags();
  }));
  EXPECT_EQ(WaitForInput(ends_[0], -1), WaitEnd::Woken);
  EXPECT_EQ(flagsInTheWait, flags_);
  EXPECT_EQ(Flags(), flags_);
}

TEST_F(WaitWakeTest, AWaitSaysWhatEndedIt) {
  EXPECT_EQ(WaitForInput(ends_[0], 0), WaitEnd::TimedOut);
  ASSERT_EQ(write(ends_[1], "x", 1), 1);
  EXPECT_EQ(WaitForInput(ends_[0], -1), WaitEnd::Ready);
  close(ends_[1]);
  ends_[1] = -1;
  EXPECT_EQ(WaitForInput(ends_[0], -1), WaitEnd::HungUp);
  ends_[1] = dup(ends_[0]);  // for TearDown
}

// A forked child would share its parent's pipe: its set-up makes one of its own.
TEST_F(WaitWakeTest, AChildsWakesAreItsOwn) {
  const lexdrill::testing::ChildEnd end = lexdrill::testing::RunInChild([] {
    SetUpWake();
    WakeWaitFromSignal();
    int none[2] = {-1, -1};
    if (pipe(none) != 0) return;
    lexdrill::testing::ChildSays(WaitForInput(none[0], 0) == WaitEnd::Woken ? "woken;" : "not;");
  });
  EXPECT_EQ(end.said, "woken;");
  EXPECT_EQ(WaitForInput(ends_[0], 0), WaitEnd::TimedOut) << "the child's wake woke the parent";
}

}  // namespace
}  // namespace lexdrill::platform
