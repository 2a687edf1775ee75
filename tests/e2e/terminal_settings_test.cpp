// The terminal's settings requests failing as the kernel lets them fail (the test build's
// system calls), on a pseudo-terminal the test owns: a request that a signal cuts short, or
// that reports success and changes nothing, is made again until the settings read back as
// asked; a terminal that will not take raw mode ends the run, said on standard error, and is
// never read half raw. Whatever failed, the terminal is handed back as it was found.
//
// The requests of a run, counted from 1: the Break setting off, raw mode on; at a stop the
// hand-back, then the settings again; at the end raw mode off, then the Break setting back.
// Every request of the hand-back is made again whatever it fails with, a few times.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "needs.h"
#include "pty_session.h"
#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

using TerminalSettingsTest = NeedsTheDrillOnATerminal;

// What the test does once the drill runs, and how the run must end.
enum class Then {
  AnswerThenBreak,  // the first answer, right, then Break (the output is a file)
  Terminate,        // a SIGTERM while an answer is typed
  StopThenAnswer,   // a stop that does not stop (the session is orphaned), then the answer
  BreakThenStop,    // Break, then such a stop while the closing prompt waits for its key
  Nothing,          // the run ends by itself
};

struct Case {
  const char* name;
  const char* failures;
  Then then;
  int exitCode;  // -1: ended by the signal
  std::string errors;
  bool givenBack = true;  // the terminal's settings are those before the run
};

const std::string kRawRefused =
    "lexdrill: standard input: cannot put the terminal in raw mode: Input/output error\n";

void Drive(PtySession& pty, Then then) {
  if (then == Then::Nothing) return;
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.cursorStyle != 0; },
                          "the drill to wait for keys"));
  if (then == Then::AnswerThenBreak) {
    // The prompts go to the output file; the terminal shows what is typed.
    pty.Type("eighteen\r");
    ASSERT_TRUE(pty.WaitFor(
        [&](const testing::VtModel&) {
          return pty.OutputFile().find("eighteen\r\n\r\nJUEVES? ") != std::string::npos;
        },
        "the next question"));
    pty.Type("\x03");
    return;
  }
  pty.Type("eigh");
  ASSERT_TRUE(pty.ScreenShows("eigh"));
  if (then == Then::BreakThenStop) {
    pty.Type("\x03");
    ASSERT_TRUE(pty.ScreenShows("Press any key to return to system"));
  }
  ASSERT_EQ(pty.Signal(then == Then::Terminate ? SIGTERM : SIGTSTP), "");
  if (then == Then::StopThenAnswer) pty.Type("teen\r");
}

TEST_F(TerminalSettingsTest, AFailedSettingsRequestIsMadeAgainOrEndsTheRun) {
  const std::vector<Case> cases = {
      // Without the request made again, the drill would read the keys in line mode: each one
      // echoed, Enter as LF, no answer ever finished.
      {"raw mode's request cut short", "tcsetattr:*:2:EINTR", Then::AnswerThenBreak, 0, ""},
      {"raw mode's request done in name only", "tcsetattr:*:2:ignored", Then::AnswerThenBreak, 0,
       ""},
      // Without it, the shell would get the terminal back without its signal keys.
      {"the hand-back's last request cut short", "tcsetattr:*:4:EINTR", Then::AnswerThenBreak, 0,
       ""},
      {"the hand-back's last request done in name only", "tcsetattr:*:4:ignored",
       Then::AnswerThenBreak, 0, ""},
      {"a signal's hand-back cut short", "tcsetattr:*:3:EINTR", Then::Terminate, -1, ""},
      // Every request of the hand-back is made again whatever it fails with; without that the
      // shell would get the terminal back in raw mode, or without its signal keys.
      {"the hand-back's first request failing once", "tcsetattr:*:3:EIO", Then::AnswerThenBreak, 0,
       ""},
      {"the hand-back's last request failing once", "tcsetattr:*:4:EIO", Then::AnswerThenBreak, 0,
       ""},
      {"a signal's hand-back failing once", "tcsetattr:*:3:EIO", Then::Terminate, -1, ""},
      // One that never gets through is said by what it was to do.
      {"the hand-back's first request failing for good", "tcsetattr:*:3:EIO:*",
       Then::AnswerThenBreak, 1,
       "lexdrill: standard input: cannot take the terminal out of raw mode: Input/output error\n",
       false},
      {"raw mode refused", "tcsetattr:*:2:EIO", Then::Nothing, 1, kRawRefused},
      {"every request cut short", "tcsetattr:*:1:EINTR:*", Then::Nothing, 1,
       "lexdrill: standard input: cannot switch the terminal's signal keys off: Interrupted "
       "system call\n"},
      // After the stop the terminal refuses the settings: the run ends as when its input ends.
      {"raw mode refused after a stop", "tcsetattr:*:4:EIO:*", Then::StopThenAnswer, 255,
       kRawRefused},
      // During the closing prompt the run has ended already: the prompt is over, the run ends
      // as it was ending (no report of its own), and the terminal is not read again.
      {"raw mode refused after a stop at the closing prompt", "tcsetattr:*:4:EIO:*",
       Then::BreakThenStop, 1, kRawRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.binary = BinaryPath("lexdrill-failing-calls");
    options.environment.push_back(std::string("LEXDRILL_TEST_FAILURES=") + c.failures);
    if (c.then == Then::AnswerThenBreak) options.outputKind = StreamKind::File;
    PtySession pty(options);
    ASSERT_NO_FATAL_FAILURE(Drive(pty, c.then));
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_TRUE(end.ended);
    if (!end.ended) continue;  // the next case all the same
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_EQ(end.signal, c.exitCode < 0 ? SIGTERM : 0);
    EXPECT_EQ(pty.TakeErrors(), c.errors);
    if (c.givenBack) {
      EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    }
    EXPECT_EQ(HandBackFaults(pty.Vt()), "");
    if (c.then == Then::BreakThenStop) {
      // The stop's hand-back left the last screen's words; the terminal was not taken again,
      // so nothing more was drawn.
      EXPECT_EQ(ShownRows(pty.Vt()),
                (std::vector<std::string>{"I SPELL IN SPANISH YOU SPELL IN ENGLISH", "",
                                          "DIEZ Y OCHO? eigh*Break*",
                                          "Press any key to return to system"}));
    }
  }
}

}  // namespace
}  // namespace lexdrill::e2e
