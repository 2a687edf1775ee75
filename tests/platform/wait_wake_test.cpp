// The wait for input that a signal handler ends, on a pipe with nothing in it, the handler's
// part called as the handler would call it: a wake that came before the read means the read is
// not made; one that comes after the look makes the read return at once; the descriptor's flags
// are as they were after either, and after a hand-back that comes in the middle.
#include "platform/wait_wake.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace lexdrill::platform {
namespace {

class WaitWakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    flags_ = fcntl(ends_[0], F_GETFL);
    // A wake left owed by another test is taken here.
    if (BeginWait(ends_[0])) EndWait();
  }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  int Flags() const { return fcntl(ends_[0], F_GETFL); }
  int ends_[2] = {-1, -1};
  int flags_ = 0;
};

TEST_F(WaitWakeTest, AWakeBeforeTheReadIsOwedAndEndsOneWait) {
  WakeWaitFromSignal();
  EXPECT_FALSE(BeginWait(ends_[0]));
  EXPECT_FALSE(EndWait());
  EXPECT_EQ(Flags(), flags_);
  // Taken: the next read is made.
  EXPECT_TRUE(BeginWait(ends_[0]));
  EXPECT_FALSE(EndWait());
}

TEST_F(WaitWakeTest, AWakeAfterTheLookMakesTheReadReturnAtOnce) {
  ASSERT_TRUE(BeginWait(ends_[0]));
  WakeWaitFromSignal();
  ASSERT_NE(Flags() & O_NONBLOCK, 0) << "the read would wait";
  char byte = 0;
  EXPECT_EQ(read(ends_[0], &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_TRUE(EndWait());
  EXPECT_EQ(Flags(), flags_);
  // That wake is spent: the next read is made.
  EXPECT_TRUE(BeginWait(ends_[0]));
  EXPECT_FALSE(EndWait());
}

TEST_F(WaitWakeTest, AHandBackInTheMiddlePutsTheFlagsBackFirst) {
  ASSERT_TRUE(BeginWait(ends_[0]));
  WakeWaitFromSignal();
  EndWakeFromSignal();
  EXPECT_EQ(Flags(), flags_);
  EXPECT_FALSE(EndWait());
  EXPECT_EQ(Flags(), flags_);
}

TEST_F(WaitWakeTest, ADescriptorLeftNonBlockingIsLeftAsItIs) {
  ASSERT_EQ(fcntl(ends_[0], F_SETFL, flags_ | O_NONBLOCK), 0);
  ASSERT_TRUE(BeginWait(ends_[0]));
  WakeWaitFromSignal();
  EXPECT_FALSE(EndWait());
  EXPECT_EQ(Flags(), flags_ | O_NONBLOCK);
}

}  // namespace
}  // namespace lexdrill::platform
