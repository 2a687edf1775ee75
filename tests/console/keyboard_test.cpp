// The keyboard on a pseudo-terminal of the test's own, in raw mode as start-up leaves it, its
// reads recorded by the scripted system calls: the keys typed ahead come in with one read,
// and looking for one asks the terminal nothing; discarding them drops the read and the
// waiting alike, but an answer the terminal still owes; what a signal handler read comes first;
// an Enter typed before raw mode is an Enter; a terminal gone ends the keys.
// (The terminal's answers taken out of the keys: tests/console/screen_host_test.cpp.)
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/terminal_answers.h"
#include "platform/device_faults.h"
#include "platform/terminal.h"
#include "platform/undo_list.h"
#include "support/pty_process.h"
#include "support/scripted_system_calls.h"
#include "support/typed_keys.h"

namespace lexdrill {
namespace {

using lexdrill::testing::Call;
using lexdrill::testing::RecordedCalls;

// The characters of the keys read until count are read, or the keys end ('$').
std::string Keys(int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) {
    const std::optional<KeyCode> key = ReadKey();
    keys += key ? static_cast<char>(key->character) : '$';
  }
  return keys;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lexdrill::testing::ResetSystemCalls();
    platform::ResetDeviceFaults();
    terminal_ = pty::OpenTerminal(pty::kTerminalRows, pty::kTerminalColumns);
    ASSERT_GE(terminal_.master, 0);
    slave_ = open(terminal_.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    SetUpTerminalAnswers();
    platform::RunUndo();
    if (terminal_.master >= 0) ExpectSettingsAsFound();  // a hung-up terminal has none
    SetUpKeyboard(-1, false);
    lexdrill::testing::ResetSystemCalls();  // no step left for the next test
    close(slave_);
    if (terminal_.master >= 0) close(terminal_.master);
  }
  // The keyboard as start-up sets it up.
  void TakeKeyboard() {
    ASSERT_EQ(tcgetattr(slave_, &found_), 0);
    ASSERT_TRUE(platform::SwitchOffBreak(slave_) && platform::SetRawKeyboard(slave_));
    SetUpKeyboard(slave_, false);
  }
  void ExpectSettingsAsFound() const {
    termios now{};
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_iflag, found_.c_iflag);
    EXPECT_EQ(now.c_lflag, found_.c_lflag);
  }
  void Type(const std::string& keys) {
    ASSERT_TRUE(lexdrill::testing::TypeAt(terminal_.master, slave_, keys));
  }
  std::size_t Reads() const { return RecordedCalls(Call::Read, slave_).size(); }
  pty::Terminal terminal_;
  int slave_ = -1;
  termios found_{};
};

TEST_F(KeyboardTest, KeysTypedAheadComeInOneReadAndLookingAsksNothingMore) {
  TakeKeyboard();
  Type("abc");
  EXPECT_EQ(Keys(1), "a");
  EXPECT_EQ(Reads(), 1U);
  EXPECT_EQ(RecordedCalls(Call::Read, slave_)[0].bytes, "abc");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(Keys(1), "b");
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(Keys(1), "c");
  Type("d");
  EXPECT_FALSE(KeyWaiting()) << "the keys the last read brought are all there is";
  EXPECT_EQ(Reads(), 1U);
  EXPECT_EQ(Keys(1), "d");
}

TEST_F(KeyboardTest, DiscardingTheTypeAheadDropsWhatWasReadAndWhatWaits) {
  TakeKeyboard();
  Type("abc");
  EXPECT_EQ(Keys(1), "a");
  Type("xy");
  DiscardTypeAhead();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(lexdrill::testing::BytesWaiting(slave_), 0);
  Type("z");
  EXPECT_EQ(Keys(1), "z");
}

// Typed while the terminal still had its own settings, with its CR-to-LF conversion on, the
// Enter waits as LF: it is read as the Enter it was. An LF typed in raw mode is Ctrl+J.
TEST_F(KeyboardTest, AnEnterTypedBeforeRawModeIsAnEnter) {
  termios settings{};
  ASSERT_EQ(tcgetattr(slave_, &settings), 0);
  settings.c_iflag |= ICRNL;
  settings.c_lflag &= ~ECHO;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &settings), 0);
  Type("ok\r");
  TakeKeyboard();
  Type("\n");
  EXPECT_EQ(Keys(4), "ok\r\n");
}

// Discarding what was typed ahead keeps what the terminal still owes: the rest of an answer
// that comes later is no key.
TEST_F(KeyboardTest, DiscardingTheTypeAheadKeepsAnAnswerStillOwed) {
  TakeKeyboard();
  TerminalAsked(slave_);
  Type("ab\x1b[?62;");
  EXPECT_EQ(Keys(1), "a");
  DiscardTypeAhead();
  Type("22cz");
  EXPECT_EQ(Keys(1), "z");
  EXPECT_EQ(AnswersOwedFor(), std::chrono::nanoseconds::zero()) << "the answers came";
}

// A handler reads what the terminal still owes, going on from what the keyboard has of it; what
// it read comes before what the terminal has after it, and the answers among it are no keys,
// however late the keyboard gets to them.
TEST_F(KeyboardTest, AHandlerReadsTheAnswersOwedAndTheKeyboardTakesWhatItRead) {
  struct Case {
    const char* name;
    std::string readBefore;  // by the keyboard
    std::string readByHandler;
    std::string keys;
  };
  const Case cases[] = {
      {"all of them", "", "x\x1bP1$r4 q\x1b\\\x1b[?62;22c", "xy"},
      {"the rest of the attributes", "a\x1b[?62;", "22c", "ay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeKeyboard();
    TerminalAsked(slave_);
    std::string keys;
    if (!c.readBefore.empty()) {
      Type(c.readBefore);
      keys = Keys(1);
      EXPECT_FALSE(KeyWaiting());  // the rest decoded: the answer under way
    }
    Type(c.readByHandler);
    AwaitTerminalAnswersFromSignal();
    EXPECT_EQ(AnswersOwedFor(), std::chrono::nanoseconds::zero()) << "still owed";
    Type("y");
    keys += Keys(c.readBefore.empty() ? 2 : 1);
    EXPECT_EQ(keys, c.keys);
    EXPECT_FALSE(TerminalAnswersExpected());
    platform::RunUndo();
    SetUpTerminalAnswers();
  }
}

TEST_F(KeyboardTest, KeysEndWhenTheTerminalIsGone) {
  struct Case {
    const char* name;
    bool hangUp;  // else the read fails
  };
  for (const Case c : {Case{"a read that fails", false}, Case{"a hang-up", true}}) {
    SCOPED_TRACE(c.name);
    TakeKeyboard();
    if (c.hangUp) {
      close(terminal_.master);
      terminal_.master = -1;
    } else {
      lexdrill::testing::Script(lexdrill::testing::Failing(Call::Read, slave_, EIO));
      Type("x");  // the wait is over, and the read fails
    }
    EXPECT_EQ(Keys(1), "$");
    platform::RunUndo();
    if (!c.hangUp) ExpectSettingsAsFound();
  }
}

}  // namespace
}  // namespace lexdrill
