// What an end-to-end test needs of the machine it runs on, said by its suite's fixture. A test
// whose needs are not met here is skipped, with the same reason for every such test:
// - NeedsTheDrill: the drill runs past its start-up, which refuses to go on where it finds the
//   system's version too old (a kernel release of 2.6, say); it may run under LEXDRILL_RUNNER;
// - NeedsATerminal: a terminal the test drives (PtySession, TmuxSession, ScreenSession), which
//   always runs this machine's own build, so never under LEXDRILL_RUNNER (a cross build's run);
// - NeedsTheDrillOnATerminal: both.
// A plain TEST needs neither (the command line's answers come before the start-up), and may
// start no terminal session: a session refuses to start in a test that did not say it needs one.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace lexdrill::e2e {

// Why the drill cannot get past its start-up here; empty when it can.
const std::string& WhyTheDrillCannotRun();
// Why a terminal the test drives cannot be had in this run; empty when it can.
std::string WhyNoTerminal();
// Throws unless the running test said it needs a terminal: every terminal session calls it
// first.
void RefuseUnlessATerminalIsNeeded();

class NeedsTheDrill : public ::testing::Test {
 protected:
  void SetUp() override;
};

class NeedsATerminal : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

class NeedsTheDrillOnATerminal : public NeedsATerminal {
 protected:
  void SetUp() override;
};

}  // namespace lexdrill::e2e
