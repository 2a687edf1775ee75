// The drill on a pseudo-terminal the test owns, where a real terminal is less than tidy: one
// that stops reading while it is non-blocking, keys typed before the drill started, and the
// Linux console, which knows its own cursor sequence only.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "needs.h"
#include "pty_session.h"

namespace lexdrill::e2e {
namespace {

using StalledTerminalTest = NeedsTheDrillOnATerminal;
using TypeAheadTest = NeedsTheDrillOnATerminal;
using LinuxConsoleTest = NeedsTheDrillOnATerminal;

bool CursorAt(PtySession& pty, int row, int column) {
  return pty.WaitFor(
      [&](const testing::VtModel& vt) {
        return vt.cursorVisible && vt.cursorRow == row && vt.cursorColumn == column;
      },
      "the cursor at " + std::to_string(row) + "," + std::to_string(column));
}

TEST_F(StalledTerminalTest, AFrameANonBlockingTerminalHeldUpIsFinishedLater) {
  // The parent left the terminal non-blocking; the terminal then reads nothing for longer
  // than a second while a frame is due.
  PtyOptions options;
  options.nonBlocking = true;
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForRow(3, "DIEZ Y OCHO?"));
  ASSERT_TRUE(CursorAt(pty, 3, 14));
  pty.FillOutputQueue();
  pty.Type("eighteen");
  pty.Stall(std::chrono::milliseconds(1500));
  // The whole frame arrives once the terminal reads again.
  EXPECT_TRUE(pty.WaitForRow(3, "DIEZ Y OCHO? eighteen"));
  EXPECT_TRUE(CursorAt(pty, 3, 22));
  pty.Type("\r");
  EXPECT_TRUE(pty.WaitForRow(2, "JUEVES?"));
}

TEST_F(TypeAheadTest, AnswersTypedBeforeTheStartAreUsedInOrder) {
  // Typed while the terminal was still in its normal mode, which turned each Enter into LF; the
  // last answer is finished once the drill runs.
  PtyOptions options;
  options.typedAhead = "eighteen\rthursday\rde";
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForRow(2, "ESCRITORIO? de"));
  pty.Type("sk\r");
  EXPECT_TRUE(pty.WaitForRow(2, "PAPEL?"));
}

TEST_F(LinuxConsoleTest, TheCursorShapesGoOutInTheConsolesOwnSequence) {
  PtyOptions options;
  options.environment = {"LANG=C.UTF-8", "TERM=linux"};
  PtySession pty(options);
  // Overwrite: an underline (size 2); Ins: the lower half of the cell (size 4).
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.consoleCursorSize == 2; },
                          "the underline cursor while the drill waits"));
  pty.Type("\x1b[2~");
  ASSERT_TRUE(pty.WaitFor([](const testing::VtModel& vt) { return vt.consoleCursorSize == 4; },
                          "the insert cursor"));
  ASSERT_EQ(pty.Signal(SIGTERM), "");
  const PtyEnd end = pty.WaitForEnd();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  // Back to the console's own cursor, and not one DECSCUSR on the way.
  EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  EXPECT_EQ(pty.Written().find(" q"), std::string::npos);
}

}  // namespace
}  // namespace lexdrill::e2e
