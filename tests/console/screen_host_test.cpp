// The screen host on a terminal: each test runs in a child process that leads a session of its
// own on a new pseudo-terminal (support/in_child.h), set up as start-up sets it up, its calls
// recorded by the scripted system calls. The terminal model behind the terminal shows what the
// child left: handed back as it was found, with the last screen's words.
#include "console/screen_host.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "console/keyboard.h"
#include "console/terminal_answers.h"
#include "platform/device_faults.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "platform/undo_list.h"
#include "support/in_child.h"
#include "support/pty_process.h"
#include "support/scripted_system_calls.h"
#include "support/typed_keys.h"
#include "support/vt_model.h"

namespace lexdrill {
namespace {

using lexdrill::testing::Call;
using lexdrill::testing::ChildEnd;
using lexdrill::testing::ChildSays;
using lexdrill::testing::RecordedCalls;
using lexdrill::testing::VtModel;

// In the child: the screen and the keyboard on its terminal as start-up sets them up, for an
// xterm (its description read where the build reads them).
void StartOnTerminal(bool asksTerminal) {
  platform::ResetDeviceFaults();
  SetUpScreenHost({"xterm", false, false});
  platform::InstallTerminalGuards();
  if (!platform::SwitchOffBreak(0) || !platform::SetRawKeyboard(0)) _exit(3);
  if (asksTerminal) AskTerminalAtTakeOver(0);
  SetUpKeyboard(0, false);
}

// In the child: typed at its own terminal.
void Type(const std::string& keys) {
  lexdrill::testing::TypeAt(lexdrill::testing::ChildTerminalMaster(), 0, keys);
}

void SayKey() {
  const std::optional<KeyCode> key = ReadKey();
  ChildSays(key ? std::string(1, static_cast<char>(key->character)) + ";" : "no key;");
}

// In the child: its frames' writes (W) and its keyboard's reads (R), in order.
std::string WritesAndReads() {
  std::string order;
  for (const lexdrill::testing::CallRecord& call : RecordedCalls()) {
    if (call.call == Call::Write && call.fd == 1) order += 'W';
    if (call.call == Call::Read && call.fd == 0) order += 'R';
  }
  return order;
}

// The user's cursor style is userStyle (0: the terminal's default). What the terminal answers,
// the tests type themselves.
ChildEnd OnTerminal(const std::function<void()>& fn, int userStyle = 0) {
  lexdrill::testing::ChildOptions options;
  options.terminal = lexdrill::testing::MakeVtModel(pty::kTerminalRows, pty::kTerminalColumns);
  options.terminal->answersAttributes = false;
  options.terminal->cursorStyle = userStyle;
  return lexdrill::testing::RunInChild(fn, options);
}

std::string ScreenText(const VtModel& vt) {
  std::string text;
  for (int row = 1; row <= vt.rows; ++row)
    text += lexdrill::testing::VtRowText(vt, row) + "\n";
  return text;
}

// The terminal as the run found it: its settings, the main screen, the cursor shown in the
// user's style, the pen, the scroll region and the window titles as they were, no cell in the
// drill's colours, nothing sent that a terminal would not understand.
void ExpectHandedBack(const ChildEnd& end, int userStyle = 0) {
  EXPECT_TRUE(end.settingsAsFound);
  EXPECT_EQ(lexdrill::testing::HandBackStateFaults(end.terminal, userStyle), "")
      << ScreenText(end.terminal);
  EXPECT_TRUE(end.terminal.unknown.empty()) << ::testing::PrintToString(end.terminal.unknown);
}

// Changes go into the grid only: the frame that shows them goes out, once, when the run waits
// for a key, and the end hands the terminal back with the last screen's words.
TEST(ScreenHostTest, AFrameGoesOutOnlyBeforeAWaitForAKey) {
  const ChildEnd end = OnTerminal([] {
    StartOnTerminal(false);
    PutRun(Screen(), "FIRST");
    ChildSays(FrameOwed() ? "owed;" : "not owed;");
    ChildSays(WritesAndReads() + ";");
    Type("x");
    SayKey();
    PutRun(Screen(), " SECOND");
    PutRun(Screen(), " THIRD");
    Type("y");
    SayKey();
    ChildSays(WritesAndReads() + ";");
    platform::RunUndo();
  });
  EXPECT_EQ(end.said, "owed;;x;y;WRWR;");
  EXPECT_EQ(end.exitCode, 0);
  ExpectHandedBack(end);
  EXPECT_NE(ScreenText(end.terminal).find("FIRST SECOND THIRD"), std::string::npos)
      << ScreenText(end.terminal);
}

// A signal that ends the run while a frame is to go out hands back what that frame leaves:
// the hand-back's bytes were made ready before it.
TEST(ScreenHostTest, ASignalAsAFrameGoesOutHandsBackWhatTheFrameLeaves) {
  const ChildEnd end = OnTerminal([] {
    StartOnTerminal(false);
    PutRun(Screen(), "FIRST");
    PresentFrame();
    PutRun(Screen(), " SECOND");
    lexdrill::testing::Script(lexdrill::testing::Around(Call::Write, 1, 1, [] { raise(SIGTERM); }));
    PresentFrame();
    ChildSays("lived on;");
  });
  EXPECT_EQ(end.said, "");
  EXPECT_EQ(end.signal, SIGTERM);
  ExpectHandedBack(end);
  EXPECT_NE(ScreenText(end.terminal).find("FIRST SECOND"), std::string::npos)
      << ScreenText(end.terminal);
}

// Alone in its session the child's stop is discarded, as in an orphaned process group: the
// handler hands the terminal back, and the next wait draws the whole frame again (in the
// drill's colours), not only what changed.
TEST(ScreenHostTest, AfterAStopTheNextWaitDrawsTheWholeFrame) {
  const ChildEnd end = OnTerminal([] {
    StartOnTerminal(false);
    PutRun(Screen(), "FIRST");
    PresentFrame();
    raise(SIGTSTP);
    Type("x");
    SayKey();
    VtModel drawn = lexdrill::testing::MakeVtModel(pty::kTerminalRows, pty::kTerminalColumns);
    for (const lexdrill::testing::CallRecord& call : RecordedCalls(Call::Write, 1))
      Feed(drawn, call.bytes);
    const lexdrill::testing::VtCell& first = lexdrill::testing::VtCellAt(drawn, 1, 1);
    ChildSays(first.glyph == U'F' && first.background == 0 ? "drawn;" : "not drawn;");
    platform::RunUndo();
  });
  EXPECT_EQ(end.said, "x;drawn;");
  ExpectHandedBack(end);
}

// The end's own screen (the score, the grid at the end) is what every end hands back, also a
// signal's during the end, and it is shown once: a stop after the last frame (the run then
// ends without drawing again) or during the end does not leave an earlier frame's words as the
// last ones. Alone in its session the child's stop is discarded: the handler hands the terminal
// back and the run goes on at once. On a terminal whose alternate screen is ignored (GNU screen)
// the words stand alone, nothing of them in the scroll-back.
TEST(ScreenHostTest, EveryEndShowsTheEndsOwnScreenOnce) {
  struct Case {
    const char* name;
    bool stopBeforeTheEnd;  // a stop between the last frame and the end
    int duringTheEnd;       // the signal during the end, or 0
  };
  const std::vector<Case> cases = {
      {"the end alone", false, 0},
      {"a stop after the last frame", true, 0},
      {"a stop during the end", false, SIGTSTP},
      {"a stop after the last frame and one during the end", true, SIGTSTP},
      {"an ending signal during the end", false, SIGTERM},
      {"a stop after the last frame, then an ending signal during the end", true, SIGTERM},
  };
  for (const bool ignored : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (ignored ? ", alternate screen ignored" : ""));
      lexdrill::testing::ChildOptions options;
      options.terminal = lexdrill::testing::MakeVtModel(pty::kTerminalRows, pty::kTerminalColumns);
      options.terminal->answersAttributes = false;
      options.terminal->clearsIntoHistory = true;
      if (ignored)
        options.terminal->alternateScreen = lexdrill::testing::VtAlternateScreen::Ignored;
      const ChildEnd end = lexdrill::testing::RunInChild(
          [&c, ignored] {
            platform::ResetDeviceFaults();
            SetUpScreenHost({ignored ? "screen" : "xterm", ignored, false});
            platform::InstallTerminalGuards();
            if (!platform::SwitchOffBreak(0) || !platform::SetRawKeyboard(0)) _exit(3);
            SetUpKeyboard(0, false);
            PutRun(Screen(), "THE QUESTION");
            PresentFrame();
            if (c.stopBeforeTheEnd) raise(SIGTSTP);
            ClearTextWindow(Screen());
            PutRun(Screen(), "YOUR SCORE");
            PresentLastFrame();
            if (c.duringTheEnd != 0) raise(c.duringTheEnd);
            platform::RunUndo();
          },
          options);
      EXPECT_EQ(end.signal, c.duringTheEnd == SIGTERM ? SIGTERM : 0);
      ExpectHandedBack(end);
      EXPECT_EQ(lexdrill::testing::RowsShowing(end.terminal, "YOUR SCORE"), 1)
          << ScreenText(end.terminal);
      if (ignored) {
        EXPECT_EQ(lexdrill::testing::VtRowText(end.terminal, 1).substr(0, 11), "YOUR SCORE ");
        EXPECT_EQ(lexdrill::testing::RowsShowing(end.terminal, "THE QUESTION"), 0)
            << ScreenText(end.terminal);
      }
    }
  }
}

// The take-over asks the terminal for the user's cursor style; the answers come in with the
// keys, and the keys keep none of them; the end puts the style back, whether it is the run's
// own or a signal's.
TEST(ScreenHostTest, TheTerminalsAnswersAreTakenOutOfTheKeysAndTheStyleGivenBack) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "a signal's end" : "the run's end");
    const ChildEnd end = OnTerminal(
        [bySignal] {
          StartOnTerminal(true);
          PutRun(Screen(), "FIRST");
          // As the take-over's questions go out, the terminal answers them, and a key follows.
          lexdrill::testing::Script(lexdrill::testing::Around(Call::Poll, 0, 1, [] {
            Type(
                "\x1bP1$r4 q\x1b\\\x1b[?62;22c"
                "y");
          }));
          SayKey();
          ChildSays(AnswersOwedFor() > std::chrono::nanoseconds::zero() ? "awaited;" : "answered;");
          if (bySignal) raise(SIGTERM);
          platform::RunUndo();
        },
        4);
    EXPECT_EQ(end.said, "y;answered;");
    EXPECT_EQ(end.signal, bySignal ? SIGTERM : 0);
    ExpectHandedBack(end, 4);
  }
}

}  // namespace
}  // namespace lexdrill
