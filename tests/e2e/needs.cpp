#include "needs.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <stdexcept>

#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

bool terminalNeeded = false;

}  // namespace

const std::string& WhyTheDrillCannotRun() {
  // Once per test process: a run on no input, which a drill that starts ends with its report of
  // the input's end, and one that refuses to start with its own (or with nothing at all).
  static const std::string why = [] {
    RunOptions options;
    options.inputKind = StreamKind::DevNull;
    const RunResult result = RunProgram(options);
    const bool tooOld = result.exitCode == 255 && result.output.find("R6004") != std::string::npos;
    const bool endedAtOnce = result.exitCode == 0 && result.output.empty();
    if (!tooOld && !endedAtOnce) return std::string();
    utsname names{};
    uname(&names);
    return std::string(
               "the drill refuses to start on this system: it reads the kernel's release ") +
           names.release + " as a system version below 2.10" +
           (tooOld ? " (its report R6004)" : " (it ends at once)") +
           ", so no test that needs it past its start-up can run";
  }();
  return why;
}

std::string WhyNoTerminal() {
  if (std::getenv("LEXDRILL_RUNNER") == nullptr) return {};
  return "a terminal session runs this machine's own build, and this run is of another "
         "(LEXDRILL_RUNNER)";
}

void RefuseUnlessATerminalIsNeeded() {
  if (!terminalNeeded)
    throw std::logic_error("a test that drives a terminal says so with its fixture (needs.h)");
}

void NeedsTheDrill::SetUp() {
  if (!WhyTheDrillCannotRun().empty()) GTEST_SKIP() << WhyTheDrillCannotRun();
}

void NeedsATerminal::SetUp() {
  if (const std::string why = WhyNoTerminal(); !why.empty()) GTEST_SKIP() << why;
  terminalNeeded = true;
}

void NeedsATerminal::TearDown() {
  terminalNeeded = false;
}

void NeedsTheDrillOnATerminal::SetUp() {
  NeedsATerminal::SetUp();
  if (IsSkipped()) return;
  if (!WhyTheDrillCannotRun().empty()) GTEST_SKIP() << WhyTheDrillCannotRun();
}

}  // namespace lexdrill::e2e
