// The drill on a pseudo-terminal the test owns, where a real terminal is less than tidy: one
// that stops reading while it is non-blocking, and keys typed before the drill started.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pty_session.h"

namespace lexdrill::e2e {
namespace {

bool CursorAt(PtySession& pty, int row, int column) {
  return pty.WaitFor(
      [&](const testing::VtModel& vt) {
        return vt.cursorVisible && vt.cursorRow == row && vt.cursorColumn == column;
      },
      "the cursor at " + std::to_string(row) + "," + std::to_string(column));
}

TEST(StalledTerminalTest, AFrameANonBlockingTerminalHeldUpIsFinishedLater) {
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

TEST(TypeAheadTest, AnswersTypedBeforeTheStartAreUsedInOrder) {
  // Typed while the terminal was still in its normal mode, which turned each Enter into LF; the
  // last answer is finished once the drill runs.
  PtyOptions options;
  options.typedAhead = "eighteen\rthursday\rde";
  PtySession pty(options);
  ASSERT_TRUE(pty.WaitForRow(2, "ESCRITORIO? de"));
  pty.Type("sk\r");
  EXPECT_TRUE(pty.WaitForRow(2, "PAPEL?"));
}

}  // namespace
}  // namespace lexdrill::e2e
