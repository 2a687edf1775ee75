// The terminal handed back on every path, on a pseudo-terminal the test owns: every signal
// that ends the program, whatever the streams are redirected to. After each run the terminal's
// settings are as before it, and what the program sent leaves the cursor visible in the
// terminal's own style, the pen in the terminal's own colours and no scroll region.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "needs.h"
#include "pty_session.h"
#include "run_binary.h"
#include "support/ending_signals.h"
#include "support/pty_process.h"

namespace lexdrill::e2e {
namespace {

using HandBackTest = NeedsTheDrillOnATerminal;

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

TEST_F(HandBackTest, EveryEndingSignalHandsTheTerminalBack) {
  for (const int signal : testing::EndingSignals()) {
    SCOPED_TRACE(testing::SignalName(signal));
    PtySession pty;
    ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
    ASSERT_EQ(pty.Signal(signal), "");
    ASSERT_NO_FATAL_FAILURE(ExpectEndedBy(pty, signal));
  }
}

// Ending signals in a burst, one on the heels of the other (a supervisor and a shell at once):
// one that comes while the first is being delivered finds the hand-back already under way, and
// the terminal is handed back every time.
TEST_F(HandBackTest, EndingSignalsInABurstHandTheTerminalBack) {
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    PtySession pty;
    ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
    std::atomic<bool> over{false};
    std::thread burst([&] {
      while (!over && pty::SignalChild(pty.Pid(), SIGTERM).empty()) {
      }
    });
    const PtyEnd end = pty.WaitForEnd();
    over = true;
    burst.join();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  }
}

TEST_F(HandBackTest, ASignalWithAStreamRedirectedHandsTheTerminalBack) {
  // The keyboard reached as standard input and the screen through /dev/tty, or the other way
  // round: one terminal either way.
  struct Case {
    const char* name;
    StreamKind input;
    StreamKind output;
  };
  const std::vector<Case> cases = {
      {"> file", StreamKind::Terminal, StreamKind::File},
      {"> /dev/null", StreamKind::Terminal, StreamKind::DevNull},
      {"> /dev/tty", StreamKind::Terminal, StreamKind::DevTty},
      {"< /dev/tty", StreamKind::DevTty, StreamKind::Terminal},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(c.name) + ", " + testing::SignalName(signal));
      PtyOptions options;
      options.inputKind = c.input;
      options.outputKind = c.output;
      PtySession pty(options);
      ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
      ASSERT_EQ(pty.Signal(signal), "");
      ASSERT_NO_FATAL_FAILURE(ExpectEndedBy(pty, signal));
    }
  }
}

TEST_F(HandBackTest, AWritePastTheFileSizeLimitFailsAndTheRunGoesOn) {
  // As with a full disk: the bytes are lost, the run goes on to its end, and exits 1. (The line
  // that says so is lost too: the limit holds for the file of standard error as well.)
  {
    SCOPED_TRACE("answers from a file");
    PtyOptions options;
    options.inputKind = StreamKind::File;
    options.input = Fixture("all_right.in");
    options.outputKind = StreamKind::File;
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
    options.outputKind = StreamKind::File;
    options.fileSizeLimit = 0;
    PtySession pty(options);
    ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
    pty.Type("\x03");
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  }
}

TEST_F(HandBackTest, ATerminalThatIsNotReadDoesNotHoldUpTheEnd) {
  PtySession pty;
  ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
  pty.FillOutputQueue();
  // Not read from here on: the reset bytes find no room, and are given up after a short wait.
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  const PtyEnd end = pty.WaitForEnd(pty::kConditionWait, false);
  ASSERT_TRUE(end.ended) << "the program waited for the terminal";
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
}

TEST_F(HandBackTest, AStopThatDoesNotStopTakesTheTerminalBackAtOnce) {
  // The program leads its own session, so its process group is orphaned: the system discards
  // the stop itself, and the program runs on.
  PtySession pty;
  ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
  const std::size_t before = pty.Written().size();
  ASSERT_EQ(pty.Signal(SIGTSTP), "");
  // Handed back, then raw mode and the whole frame again.
  ASSERT_TRUE(WaitForTheFrameAgain(pty, before));
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  ASSERT_NO_FATAL_FAILURE(ExpectEndedBy(pty, SIGTERM));
}

// A signal that comes as a frame has just been written, before the program goes on from the
// write, or as the program is about to wait for a key (the test build raises it right there):
// an ending signal hands back the frame that went out, and a stop that does not stop hands it
// back and draws it again at once, no key typed.
TEST_F(HandBackTest, ASignalRightAfterAFrameIsDealtWithAtOnce) {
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
      ASSERT_EQ(pty.Signal(SIGTERM), "");
    }
    ASSERT_NO_FATAL_FAILURE(ExpectEndedBy(pty, SIGTERM));
    // A stop's hand-back leaves its words on the terminal's own screen, and the end's follow.
    std::vector<std::string> words = c.words;
    if (stops) words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(ShownRows(pty.Vt()), words);
  }
}

// What the drill never changed it leaves alone: a run that never shows its cursor (the answers
// come from a file) sends no cursor style at the end, and the user's stays.
TEST_F(HandBackTest, ARunThatNeverShowsItsCursorLeavesTheStyleAlone) {
  PtyOptions options;
  options.inputKind = StreamKind::File;
  options.input = Fixture("all_right.in");
  options.cursorStyle = 4;  // the user's
  PtySession pty(options);
  const PtyEnd end = pty.WaitForEnd();
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(HandBackFaults(pty.Vt(), 4), "");
  EXPECT_EQ(pty.Written().find(" q"), std::string::npos) << ::testing::PrintToString(pty.Written());
}

// The end under a storm of stops, each discarded (the program leads its own session), from the
// first frame on: every answer was typed before the start, and the terminal never answers, so
// the run needs no key after its first frame and its end waits for the answers it asked for.
// Whatever the stops hit, the score is the end's last word, shown once, the run ends with 0,
// and the terminal is as it was; where the alternate screen is ignored (GNU screen) the score
// stands alone, and nothing of the run is in the scroll-back.
TEST_F(HandBackTest, TheEndUnderAStormOfStopsShowsTheScoreOnce) {
  struct Kind {
    const char* name;
    std::vector<std::string> environment;
    testing::VtAlternateScreen alternateScreen;
  };
  const std::vector<Kind> kinds = {
      {"xterm", {"LANG=C.UTF-8", "TERM=xterm"}, testing::VtAlternateScreen::Kept},
      {"GNU screen, altscreen off",
       {"LANG=C.UTF-8", "TERM=screen", "STY=1.lexdrill"},
       testing::VtAlternateScreen::Ignored},
  };
  const std::string kScore = "YOUR SCORE IS  100 %";
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    PtyOptions options;
    options.environment = kind.environment;
    options.alternateScreen = kind.alternateScreen;
    options.backColourErase = kind.alternateScreen == testing::VtAlternateScreen::Kept;
    options.clearsIntoHistory = true;
    options.answersAttributes = false;
    options.shownBefore = "$ lexdrill\r\n";
    options.typedAhead = RightAnswersTyped();
    PtySession pty(options);
    ASSERT_TRUE(pty.WaitFor(
        [&](const testing::VtModel&) {
          return pty.Written().find("DIEZ Y OCHO?") != std::string::npos;
        },
        "the first frame"));
    std::atomic<bool> over{false};
    std::thread storm([&] {
      // A stop every millisecond: a handler takes less, so the run goes on between them.
      while (!over && pty::SignalChild(pty.Pid(), SIGTSTP).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const PtyEnd end = pty.WaitForEnd();
    over = true;
    storm.join();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
    const std::vector<std::string> rows = ShownRows(pty.Vt());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), kScore);
    EXPECT_EQ(testing::RowsShowing(pty.Vt(), kScore), 1);
    if (kind.alternateScreen == testing::VtAlternateScreen::Ignored) {
      EXPECT_EQ(rows, std::vector<std::string>{kScore});
      EXPECT_EQ(testing::RowsShowing(pty.Vt(), "DIEZ Y OCHO?"), 0);
    }
  }
}

TEST_F(HandBackTest, ASignalIgnoredAtTheStartStaysIgnored) {
  // As nohup starts a program: a hangup must not end it.
  PtyOptions options;
  options.ignoredSignals = {SIGHUP, SIGUSR1};
  PtySession pty(options);
  ASSERT_NO_FATAL_FAILURE(StartAnswering(pty));
  ASSERT_EQ(pty.Signal(SIGHUP), "");
  ASSERT_EQ(pty.Signal(SIGUSR1), "");
  pty.Type("teen\r");
  ASSERT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  ASSERT_NO_FATAL_FAILURE(ExpectEndedBy(pty, SIGTERM));
}

}  // namespace
}  // namespace lexdrill::e2e
