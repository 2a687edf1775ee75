// The terminal's answers to the take-over's queries on a slow or silent terminal, played by the
// test on a pseudo-terminal it owns: answers split by a gap, late, or never sent, while keys are
// typed, when the run ends first, and when a signal ends it right after the queries. Nothing of
// an answer is ever typed into a line, and nothing is left for the shell; the user's cursor
// style comes back where the terminal said it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "needs.h"
#include "pty_session.h"
#include "run_binary.h"
#include "support/ending_signals.h"
#include "support/pty_process.h"

namespace lexdrill::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using AnswersTest = NeedsTheDrillOnATerminal;

// What an xterm whose user has the underline cursor (style 4) answers: its cursor style, then
// its device attributes.
const std::string kStyleAnswer = "\x1bP1$r4 q\x1b\\";
const std::string kAttributesAnswer = "\x1b[?62;22c";
constexpr int kUsersStyle = 4;

// The terminal model answers nothing by itself: the test sends what the terminal says, when.
PtyOptions Silent(PtyOptions options = {}) {
  options.answersAttributes = false;
  options.cursorStyle = -1;
  return options;
}

// The take-over's queries have gone out; when.
void QueriesOut(PtySession& pty, Clock::time_point& when) {
  ASSERT_TRUE(pty.WaitFor(
      [&](const testing::VtModel&) { return pty.Written().find("\x1b[c") != std::string::npos; },
      "the take-over's queries"));
  when = Clock::now();
}

// The terminal is read until then: the gap a slow terminal leaves.
void ReadUntil(PtySession& pty, Clock::time_point then) {
  ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel&) { return Clock::now() >= then; },
                          "the time to pass"));
}

// The screen holds nothing of an answer: no bytes of one typed into a line, no echo of one.
void ExpectNoAnswerShown(const PtySession& pty) {
  for (const std::string& row : ShownRows(pty.Vt())) {
    EXPECT_EQ(row.find("22c"), std::string::npos) << row;
    EXPECT_EQ(row.find("^["), std::string::npos) << row;
  }
}

// The answers in pieces, each sent so long after the queries; the answer to the first question
// is typed in two parts, before the first piece and after the last.
struct Piece {
  std::chrono::milliseconds after;
  std::string bytes;
};

TEST_F(AnswersTest, AnAnswerSplitOrLateIsNoKey) {
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
  };
  const std::string all = kStyleAnswer + kAttributesAnswer;
  const std::vector<Case> cases = {
      {"the attributes split, 100 ms apart", {{0ms, all.substr(0, 16)}, {100ms, all.substr(16)}}},
      {"the attributes split, 1 s apart", {{0ms, all.substr(0, 16)}, {1000ms, all.substr(16)}}},
      {"split after the attributes' ESC, 1 s apart",
       {{0ms, all.substr(0, 11)}, {1000ms, all.substr(11)}}},
      {"the style split, 1 s apart", {{0ms, all.substr(0, 5)}, {1000ms, all.substr(5)}}},
      {"all of it 1 s late", {{1000ms, all}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty(Silent());
    Clock::time_point asked;
    ASSERT_NO_FATAL_FAILURE(QueriesOut(pty, asked));
    pty.Type("eigh");
    for (const Piece& piece : c.pieces) {
      ASSERT_NO_FATAL_FAILURE(ReadUntil(pty, asked + piece.after));
      pty.Type(piece.bytes);
    }
    pty.Type("teen\r");
    EXPECT_TRUE(pty.WaitForRow(2, "JUEVES?"));
    EXPECT_EQ(pty.Vt().bells, 0);
    ASSERT_EQ(pty.Signal(SIGTERM), "");
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_EQ(end.signal, SIGTERM);
    ExpectNoAnswerShown(pty);
    EXPECT_EQ(HandBackFaults(pty.Vt(), kUsersStyle), "");
    EXPECT_EQ(pty.TakeInputLeft(), "");
  }
}

// On a terminal that never answers, the answers are owed only for a while: Alt+P is Alt+P,
// and the keys after it in the same read are keys.
TEST_F(AnswersTest, OnASilentTerminalAltPIsAKey) {
  PtySession pty(Silent());
  Clock::time_point asked;
  ASSERT_NO_FATAL_FAILURE(QueriesOut(pty, asked));
  pty.Type("\x1bPEIGHTEEN\r");
  EXPECT_TRUE(pty.WaitForRow(2, "JUEVES?"));
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  EXPECT_EQ(pty.WaitForEnd().signal, SIGTERM);
  EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  EXPECT_EQ(pty.TakeInputLeft(), "");
}

// Every answer typed at once: the run ends before the terminal has answered, and waits for it
// (a terminal that never answers, for as long as the answers are owed).
TEST_F(AnswersTest, TheEndWaitsForAnAnswerStillOwed) {
  struct Case {
    const char* name;
    bool answers;  // a second after the queries; else never
    int styleAfter;
  };
  for (const Case& c : {Case{"1 s late", true, kUsersStyle}, Case{"never", false, 0}}) {
    SCOPED_TRACE(c.name);
    PtySession pty(Silent());
    Clock::time_point asked;
    ASSERT_NO_FATAL_FAILURE(QueriesOut(pty, asked));
    pty.Type(Fixture("all_right.in"));
    if (c.answers) {
      ASSERT_NO_FATAL_FAILURE(ReadUntil(pty, asked + 1s));
      pty.Type(kStyleAnswer + kAttributesAnswer);
    }
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(pty.ScreenShows("YOUR SCORE IS  100 %"));
    ExpectNoAnswerShown(pty);
    EXPECT_EQ(HandBackFaults(pty.Vt(), c.styleAfter), "");
    EXPECT_EQ(pty.TakeInputLeft(), "");
  }
}

// A signal right after the queries went out (the test build raises it at their write): the
// hand-back waits for the answers still owed, so that they do not reach the shell, and puts
// back the cursor style they said.
TEST_F(AnswersTest, ASignalRightAfterTheQueriesWaitsForTheAnswers) {
  struct Case {
    int signal;
    std::chrono::milliseconds late;
  };
  std::vector<Case> cases = {{SIGTERM, 1000ms}};
  for (const int signal : testing::EndingSignals())
    cases.push_back({signal, 300ms});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::SignalName(c.signal) + ", the answers " + std::to_string(c.late.count()) +
                 " ms late");
    PtyOptions options = Silent();
    options.binary = BinaryPath("lexdrill-failing-calls");
    options.environment.push_back("LEXDRILL_TEST_FAILURES=write:1:1:SIG" +
                                  std::to_string(c.signal));
    PtySession pty(options);
    Clock::time_point asked;
    ASSERT_NO_FATAL_FAILURE(QueriesOut(pty, asked));
    ASSERT_NO_FATAL_FAILURE(ReadUntil(pty, asked + c.late));
    pty.Type(kStyleAnswer + kAttributesAnswer);
    const PtyEnd end = pty.WaitForEnd();
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
    EXPECT_EQ(HandBackFaults(pty.Vt(), kUsersStyle), "");
    ExpectNoAnswerShown(pty);
    EXPECT_EQ(pty.TakeInputLeft(), "");
  }
}

// A stop right after the queries, in an interactive shell's job (the test build raises it at
// their write), on a terminal that answers a moment later: the hand-back waits for the answers,
// so that the shell's command line gets none of them, and keeps them for the drill, which takes
// them after fg.
TEST_F(AnswersTest, AStopRightAfterTheQueriesLeavesTheShellNoAnswer) {
  PtyOptions options = Silent();
  options.binary = "/bin/bash";
  // The prompt and the line editing go to standard error: the terminal, as at a real one.
  options.arguments = {"--norc", "--noprofile", "-c",
                       "PS1='$ ' exec bash --norc --noprofile -i 2>&1"};
  options.environment.insert(options.environment.end(),
                             {"PATH=/usr/bin:/bin", "INPUTRC=/dev/null", "HISTFILE=/dev/null"});
  PtySession pty(options);
  const auto lastRow = [](const testing::VtModel& vt) {
    const std::vector<std::string> rows = ShownRows(vt);
    return rows.empty() ? std::string() : rows.back();
  };
  ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel& vt) { return lastRow(vt) == "$"; },
                          "the shell's prompt"));
  pty.Type("LEXDRILL_TEST_FAILURES=write:1:1:SIGTSTP " + BinaryPath("lexdrill-failing-calls") +
           "\r");
  Clock::time_point asked;
  ASSERT_NO_FATAL_FAILURE(QueriesOut(pty, asked));
  ASSERT_NO_FATAL_FAILURE(ReadUntil(pty, asked + 300ms));
  pty.Type(kStyleAnswer + kAttributesAnswer);
  ASSERT_TRUE(pty.ScreenShows("Stopped"));
  // What the shell reads next is the command typed now, and nothing before it.
  pty.Type("echo clean\r");
  EXPECT_TRUE(pty.WaitFor(
      [&](const testing::VtModel& vt) {
        const std::vector<std::string> rows = ShownRows(vt);
        return rows.size() >= 2 && rows[rows.size() - 2] == "clean" && rows.back() == "$";
      },
      "the command's own output"))
      << pty.DescribeScreen();
  pty.Type("fg\r");
  ASSERT_TRUE(pty.WaitFor(
      [&](const testing::VtModel& vt) {
        return lastRow(vt) == "DIEZ Y OCHO?" && vt.onAlternateScreen;
      },
      "the drill again"));
  pty.Type(Fixture("all_right.in"));
  ASSERT_TRUE(pty.ScreenShows("YOUR SCORE IS  100 %"));
  ASSERT_TRUE(pty.WaitFor([&](const testing::VtModel& vt) { return lastRow(vt) == "$"; },
                          "the shell's prompt after the drill"));
  EXPECT_EQ(pty.Vt().cursorStyle, kUsersStyle) << "the answer kept for the drill";
  pty.Type("exit\r");
  EXPECT_TRUE(pty.WaitForEnd().ended);
}

}  // namespace
}  // namespace lexdrill::e2e
