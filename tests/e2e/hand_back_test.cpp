// The terminal handed back on every path, on a pseudo-terminal the test owns: every signal
// that ends the program, whatever the streams are redirected to. After each run the terminal's
// settings are as before it, and what the program sent leaves the cursor visible in the
// terminal's own style, the pen in the terminal's own colours and no scroll region.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "pty_session.h"
#include "run_binary.h"
#include "support/ending_signals.h"
#include "support/pty_process.h"

namespace lexdrill::e2e {
namespace {

std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? name : std::to_string(signal);
}

// Starts the drill, types a few letters and waits until the screen shows them: the drill has
// taken the terminal and waits for the next key.
void StartAnswering(PtySession& pty) {
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle != 0; },
                          "the drill to wait for keys"));
  pty.Type("eigh");
  ASSERT_TRUE(pty.ScreenShows("eigh"));
}

// After a stop that does not stop, written after before: the hand-back (it ends by putting
// back the user's cursor style, the terminal's default here), then the whole frame again,
// down to the drill's cursor.
bool WaitForTheFrameAgain(PtySession& pty, std::size_t before) {
  return pty.WaitFor(
      [&](const testing::VtModel& vt) {
        const std::string& written = pty.Written();
        const std::size_t handBack = written.find("\x1b[0 q", before);
        const std::size_t frame = written.find("I SPELL IN SPANISH", handBack);
        return handBack != std::string::npos && frame != std::string::npos &&
               written.find("\x1b[3 q", frame) != std::string::npos && vt.cursorVisible;
      },
      "the frame handed back, then drawn again");
}

void ExpectEndedBy(PtySession& pty, int signal) {
  const PtyEnd end = pty.WaitForEnd();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.signal, signal);
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  EXPECT_EQ(HandBackFaults(pty.Vt()), "");
}

TEST(HandBackTest, EveryEndingSignalHandsTheTerminalBack) {
  for (const int signal : testing::EndingSignals()) {
    SCOPED_TRACE(SignalName(signal));
    PtySession pty;
    StartAnswering(pty);
    pty.Signal(signal);
    ExpectEndedBy(pty, signal);
  }
}

TEST(HandBackTest, ASignalWithAStreamRedirectedHandsTheTerminalBack) {
  // The keyboard reached as standard input and the screen through /dev/tty, or the other way
  // round: one terminal either way.
  struct Case {
    const char* name;
    PtyStream input;
    PtyStream output;
  };
  const std::vector<Case> cases = {
      {"> file", PtyStream::Terminal, PtyStream::File},
      {"> /dev/null", PtyStream::Terminal, PtyStream::DevNull},
      {"> /dev/tty", PtyStream::Terminal, PtyStream::DevTty},
      {"< /dev/tty", PtyStream::DevTty, PtyStream::Terminal},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(c.name) + ", " + SignalName(signal));
      PtyOptions options;
      options.input = c.input;
      options.output = c.output;
      PtySession pty(options);
      StartAnswering(pty);
      pty.Signal(signal);
      ExpectEndedBy(pty, signal);
    }
  }
}

TEST(HandBackTest, AWritePastTheFileSizeLimitFailsAndTheRunGoesOn) {
  // As with a full disk: the bytes are lost, the run goes on to its end, and exits 1. (The line
  // that says so is lost too: the limit holds for the file of standard error as well.)
  {
    SCOPED_TRACE("answers from a file");
    PtyOptions options;
    options.input = PtyStream::File;
    options.inputBytes = Fixture("all_right.in");
    options.output = PtyStream::File;
    options.fileSizeLimit = 0;
    PtySession pty(options);
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(pty.OutputFile(), "");
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  }
  {
    SCOPED_TRACE("keys from the terminal, then Break");
    PtyOptions options;
    options.output = PtyStream::File;
    options.fileSizeLimit = 0;
    PtySession pty(options);
    StartAnswering(pty);
    pty.Type("\x03");
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  }
}

TEST(HandBackTest, ATerminalThatIsNotReadDoesNotHoldUpTheEnd) {
  PtySession pty;
  StartAnswering(pty);
  pty.FillOutputQueue();
  // Not read from here on: the reset bytes find no room, and are given up after a short wait.
  pty.Signal(SIGTERM);
  pty.Signal(SIGTERM);
  const PtyEnd end = pty.WaitForEnd(std::chrono::seconds(5), false);
  ASSERT_TRUE(end.ended) << "the program waited for the terminal";
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
}

TEST(HandBackTest, AStopThatDoesNotStopTakesTheTerminalBackAtOnce) {
  // The program leads its own session, so its process group is orphaned: the system discards
  // the stop itself, and the program runs on.
  PtySession pty;
  StartAnswering(pty);
  const std::size_t before = pty.Written().size();
  pty.Signal(SIGTSTP);
  // Handed back, then raw mode and the whole frame again.
  ASSERT_TRUE(WaitForTheFrameAgain(pty, before));
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  pty.Signal(SIGTERM);
  ExpectEndedBy(pty, SIGTERM);
}

// A signal that comes as a frame has just been written, before the program goes on from the
// write, or as the program is about to wait for a key (the test build raises it right there):
// an ending signal hands back the frame that went out, and a stop that does not stop hands it
// back and draws it again at once, no key typed.
TEST(HandBackTest, ASignalRightAfterAFrameIsDealtWithAtOnce) {
  const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH";
  struct Case {
    const char* name;
    const char* rule;
    std::string key;  // typed once the drill waits: its frame is the second write
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"an ending signal as the take-over goes out",
       "write:1:1:SIGTERM",
       "",
       {kTitle, "", "DIEZ Y OCHO?"}},
      {"an ending signal as a key's frame goes out",
       "write:1:2:SIGTERM",
       "e",
       {kTitle, "", "DIEZ Y OCHO? e"}},
      {"a stop that does not stop, as a key's frame goes out",
       "write:1:2:SIGTSTP",
       "e",
       {kTitle, "", "DIEZ Y OCHO? e"}},
      {"a stop that does not stop, as the wait for the first key begins",
       "poll:0:1:SIGTSTP",
       "",
       {kTitle, "", "DIEZ Y OCHO?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool stops = std::string(c.rule).ends_with("SIGTSTP");
    PtyOptions options;
    options.binary = BinaryPath("lexdrill-failing-calls");
    options.environment.push_back(std::string("LEXDRILL_TEST_FAILURES=") + c.rule);
    // A terminal that answers nothing: no answer comes after the end, to be echoed.
    options.answersAttributes = false;
    PtySession pty(options);
    if (!c.key.empty()) {
      ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle == 3; },
                              "the drill to wait for keys"));
    }
    const std::size_t before = pty.Written().size();
    pty.Type(c.key);
    if (stops) {
      ASSERT_TRUE(WaitForTheFrameAgain(pty, before));
      EXPECT_EQ(ShownRows(pty.Vt()), c.words);
      pty.Signal(SIGTERM);
    }
    ExpectEndedBy(pty, SIGTERM);
    // A stop's hand-back leaves its words on the terminal's own screen, and the end's follow.
    std::vector<std::string> words = c.words;
    if (stops) words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(ShownRows(pty.Vt()), words);
  }
}

// What the drill never changed it leaves alone: a run that never shows its cursor (the answers
// come from a file) sends no cursor style at the end, and the user's stays.
TEST(HandBackTest, ARunThatNeverShowsItsCursorLeavesTheStyleAlone) {
  PtyOptions options;
  options.input = PtyStream::File;
  options.inputBytes = Fixture("all_right.in");
  options.cursorStyle = 4;  // the user's
  PtySession pty(options);
  const PtyEnd end = pty.WaitForEnd();
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(HandBackFaults(pty.Vt(), 4), "");
  EXPECT_EQ(pty.Written().find(" q"), std::string::npos) << ::testing::PrintToString(pty.Written());
}

// The key line sets a tab stop on every eighth column. At the end the user's come back where
// the terminal said what they were (the tab stops report), else they stay as the key line set
// them. The user's were every fourth column (tabs -4).
TEST(HandBackTest, TheUsersTabStopsComeBackWhereTheTerminalSaidThem) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the terminal reports its tab stops" : "it does not");
    PtyOptions options;
    options.answersTabStops = answers;
    options.shownBefore = "\x1b[3g";
    for (int column = 5; column <= pty::kTerminalColumns; column += 4)
      options.shownBefore += "\x1b[" + std::to_string(column) + "G\x1bH";
    options.shownBefore += "\r";
    PtySession pty(options);
    StartAnswering(pty);
    pty.Type("\x14");  // Ctrl+T: the key line
    ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return !vt.tabStops[5]; },
                            "the key line's tab stops"));
    pty.Signal(SIGTERM);
    ExpectEndedBy(pty, SIGTERM);
    for (int column = 2; column <= pty::kTerminalColumns; ++column) {
      const bool users = (column - 1) % 4 == 0;
      const bool keyLines = (column - 1) % 8 == 0;
      EXPECT_EQ(pty.Vt().tabStops[static_cast<std::size_t>(column)], answers ? users : keyLines)
          << "column " << column;
    }
  }
}

TEST(HandBackTest, ASignalIgnoredAtTheStartStaysIgnored) {
  // As nohup starts a program: a hangup must not end it.
  PtyOptions options;
  options.ignoredSignals = {SIGHUP, SIGUSR1};
  PtySession pty(options);
  StartAnswering(pty);
  pty.Signal(SIGHUP);
  pty.Signal(SIGUSR1);
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  pty.Signal(SIGTERM);
  ExpectEndedBy(pty, SIGTERM);
}

}  // namespace
}  // namespace lexdrill::e2e
