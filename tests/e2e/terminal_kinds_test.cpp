// The drill on the kinds of terminal there are, on a pseudo-terminal the test owns: one that
// cannot place the cursor (TERM=dumb), one whose user wants no colours (NO_COLOR), and the
// terminal's own cursor style asked for at the take-over.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "pty_session.h"

namespace lexdrill::e2e {
namespace {

using namespace std::chrono_literals;

bool WrittenEnds(PtySession& pty, const std::string& end) {
  return pty.WaitFor(
      [&](const testing::VtModel&) {
        const std::string& written = pty.Written();
        return written.size() >= end.size() &&
               written.compare(written.size() - end.size(), end.size(), end) == 0;
      },
      "the terminal's bytes to end in " + ::testing::PrintToString(end));
}

// No cursor placement: plain lines as on a redirected stream, read in the terminal's own line
// mode (it echoes what is typed, and its Enter ends the line); its Ctrl+C is Break. What
// reaches the terminal has gone through its own processing: CR LF written comes out CR CR LF.
TEST(LineTerminalTest, PlainLinesAndTheTerminalsOwnLineMode) {
  const std::vector<std::vector<std::string>> environments = {
      {"LANG=C.UTF-8", "TERM=dumb"}, {"LANG=C.UTF-8", "TERM="}, {"LANG=C.UTF-8"}};
  for (const std::vector<std::string>& environment : environments) {
    SCOPED_TRACE(environment.back());
    PtyOptions options;
    options.environment = environment;
    PtySession pty(options);
    const std::string title = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\r\n\r\r\n";
    ASSERT_TRUE(WrittenEnds(pty, title + "DIEZ Y OCHO? "));
    pty.Type("eighteen\r");
    ASSERT_TRUE(WrittenEnds(pty, "eighteen\r\n\r\r\nJUEVES? "));
    pty.Type("friday\r");
    ASSERT_TRUE(WrittenEnds(pty, "friday\r\nTRY AGAIN? "));
    pty.Type("desk, table\r");
    ASSERT_TRUE(WrittenEnds(pty, "desk, table\r\n\r\r\nRedo from start\r\r\n? "));
    // The interrupt flushes what the terminal still holds of its output: the echo first.
    pty.Type("eigh");
    ASSERT_TRUE(WrittenEnds(pty, "? eigh"));
    pty.Type("\x03");
    const PtyEnd end = pty.WaitForEnd();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(pty.Written(), title +
                                 "DIEZ Y OCHO? eighteen\r\n\r\r\nJUEVES? friday\r\nTRY AGAIN? "
                                 "desk, table\r\n\r\r\nRedo from start\r\r\n? eigh^C*Break*");
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  }
}

// Keys typed before the terminal's answers come are used in order; the answers are no keys.
TEST(CursorStyleTest, KeysTypedBeforeTheAnswersComeAreKeptInOrder) {
  PtyOptions options;
  options.cursorStyle = 2;
  options.answerDelay = 300ms;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle == 3; },
                          "the drill to wait for keys"));
  EXPECT_NE(pty.Written().find("\x1bP$q q\x1b\\\x1b[c"), std::string::npos);
  pty.Type("eigh");
  ASSERT_TRUE(pty.ScreenShows("eigh"));
  ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel&) { return !pty.AnswersHeld(); },
                          "the answers to go to the drill"));
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  EXPECT_EQ(pty.Vt().bells, 0);
  pty.Signal(SIGTERM);
  ASSERT_TRUE(pty.WaitForEnd().ended);
}

}  // namespace
}  // namespace lexdrill::e2e
