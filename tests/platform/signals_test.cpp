// The signal dispositions, each run in a child process of the test (support/in_child.h) that
// raises its own signals: every signal whose default ends the process hands the terminal back
// first and then ends it by that signal; what was ignored stays ignored; the undo gives back
// what was found; a stop that is discarded hands back and takes the terminal again; the
// signals that leave work for the run are each taken once.
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/terminal.h"
#include "platform/undo_list.h"
#include "platform/wait_wake.h"
#include "support/ending_signals.h"
#include "support/in_child.h"
#include "support/scripted_system_calls.h"
#include "support/vt_model.h"

namespace lexdrill::platform {
namespace {

using lexdrill::testing::Call;
using lexdrill::testing::ChildEnd;
using lexdrill::testing::ChildSays;
using lexdrill::testing::RunInChild;

void SayHandedBack() {
  ChildSays("handed back;");
}

// A signal the system will not raise is left out: qemu-user keeps the last two real-time
// signals for itself.
TEST(SignalsTest, EveryEndingSignalHandsBackFirstThenEndsTheRunByItself) {
  for (const int signal : lexdrill::testing::EndingSignals()) {
    SCOPED_TRACE(strsignal(signal));
    const ChildEnd end = RunInChild([signal] {
      RegisterUndo({nullptr, SayHandedBack});
      InstallQuietInterrupt();
      InstallTerminalGuards();
      ChildSays(raise(signal) == 0 ? "lived on;" : "not raised;");
    });
    if (end.said == "not raised;") continue;
    EXPECT_EQ(end.said, "handed back;");
    EXPECT_EQ(end.signal, signal);
  }
}

// As nohup leaves SIGHUP, or a shell without job control SIGTSTP. Alone in a session of its
// own, the child would not stop even if it took the stop.
TEST(SignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
  lexdrill::testing::ChildOptions alone;
  alone.newSession = true;
  const ChildEnd end = RunInChild(
      [] {
        for (const int signal : {SIGHUP, SIGTERM, SIGTSTP})
          ::signal(signal, SIG_IGN);
        RegisterUndo({nullptr, SayHandedBack});
        InstallTerminalGuards();
        for (const int signal : {SIGHUP, SIGTERM, SIGTSTP})
          raise(signal);
        ChildSays("lived on;");
      },
      alone);
  EXPECT_EQ(end.said, "lived on;");
  EXPECT_EQ(end.exitCode, 0);
}

// Each disposition changed is given back as found, but Ctrl+C's: it stays quiet up to the
// exit itself.
TEST(SignalsTest, TheUndoGivesBackTheDispositionsFoundButKeepsCtrlCQuiet) {
  const ChildEnd end = RunInChild([] {
    const std::vector<int> changed = {SIGHUP,  SIGTERM, SIGQUIT,  SIGUSR1, SIGRTMIN,
                                      SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGXFSZ};
    static void (*const own)(int) = [](int) {};
    for (const int signal : changed)
      ::signal(signal, own);
    InstallQuietInterrupt();
    InstallTerminalGuards();
    RunUndo();
    for (const int signal : changed) {
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      if (now.sa_handler != own) ChildSays(std::string(strsignal(signal)) + " changed;");
    }
    raise(SIGINT);
    ChildSays("lived on;");
  });
  EXPECT_EQ(end.said, "lived on;");
  EXPECT_EQ(end.exitCode, 0);
}

// A write to a reader that has gone fails, and the run goes on; so does one past the file
// size limit.
TEST(SignalsTest, AWriteThatCannotBeMadeFailsInsteadOfEndingTheRun) {
  const ChildEnd end = RunInChild([] {
    InstallQuietInterrupt();
    int ends[2] = {-1, -1};
    char name[] = "/tmp/lexdrill-limit-XXXXXX";
    const int file = mkstemp(name);
    if (pipe(ends) != 0 || file < 0) return;
    unlink(name);
    close(ends[0]);
    ChildSays(WriteAll(ends[1], "x") == EPIPE ? "failed;" : "written;");
    const rlimit oneByte{1, 1};
    setrlimit(RLIMIT_FSIZE, &oneByte);
    ChildSays(WriteAll(file, "xy") == EFBIG ? "failed;" : "written;");
  });
  EXPECT_EQ(end.said, "failed;failed;");
  EXPECT_EQ(end.signal, 0);
}

// Alone in its session the child's process group is orphaned: the system discards its stop,
// and the run must go on as if continued.
TEST(SignalsTest, AStopThatIsDiscardedHandsBackAndTakesTheTerminalAgain) {
  lexdrill::testing::ChildOptions options;
  options.terminal = lexdrill::testing::MakeVtModel(25, 80);
  const ChildEnd end = RunInChild(
      [] {
        termios found{};
        tcgetattr(0, &found);
        RegisterUndo({nullptr, SayHandedBack});
        InstallTerminalGuards();
        if (!SwitchOffBreak(0) || !SetRawKeyboard(0)) return;
        lexdrill::testing::ResetSystemCalls();
        raise(SIGTSTP);
        for (const auto& call : lexdrill::testing::RecordedCalls(Call::SetTerminal, 0)) {
          const bool own =
              (call.settings.c_lflag & (ICANON | ISIG)) == (found.c_lflag & (ICANON | ISIG));
          ChildSays(own ? "found;" : "raw;");
        }
        ChildSays(TakeSignalEvents().continued ? "continued;" : "not continued;");
        ChildSays(TakeSignalEvents().continued ? "continued again;" : "taken;");
        RunUndo();
      },
      options);
  EXPECT_EQ(end.said, "handed back;found;raw;continued;taken;");
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_TRUE(end.settingsAsFound);
}

TEST(SignalsTest, AResizeAndAContinueAreEachTakenOnce) {
  const ChildEnd end = RunInChild([] {
    InstallTerminalGuards();
    auto say = [] {
      const SignalEvents events = TakeSignalEvents();
      ChildSays(events.resized ? "resized " : "");
      ChildSays(events.continued ? "continued " : "");
      ChildSays(";");
    };
    raise(SIGWINCH);
    say();
    say();
    raise(SIGCONT);
    say();
    say();
  });
  EXPECT_EQ(end.said, "resized ;;continued ;;");
}

// Where the keyboard keeps Ctrl+C as its interrupt, the signal ends the wait for a key: the
// read returns at once, and the interrupt is there to be taken as Break, once.
TEST(SignalsTest, CtrlCIsQuietUntilItBreaksTheReads) {
  const ChildEnd end = RunInChild([] {
    InstallQuietInterrupt();
    raise(SIGINT);
    ChildSays(TakeInterrupt() ? "taken early;" : "quiet;");
    InterruptBreaksReads();
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) return;
    lexdrill::testing::Script(
        lexdrill::testing::Around(Call::Poll, ends[0], 1, [] { raise(SIGINT); }));
    ChildSays(ReadByte(ends[0]).outcome == ReadOutcome::Interrupted ? "interrupted;" : "read;");
    ChildSays(TakeInterrupt() ? "break;" : "no break;");
    ChildSays(TakeInterrupt() ? "break again;" : "taken;");
  });
  EXPECT_EQ(end.said, "quiet;interrupted;break;taken;");
  EXPECT_EQ(end.signal, 0);
}

}  // namespace
}  // namespace lexdrill::platform
