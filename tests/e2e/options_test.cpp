// The command line: --help and --version answer on standard output, an argument that is no
// option, or a bad value, is refused on standard error with exit code 2, and none of them reads
// a byte of input or touches the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "needs.h"
#include "pty_session.h"
#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

constexpr const char* kTry = "Try 'lexdrill --help' for more information.\n";

std::string Refusal(const std::string& complaint) {
  return "lexdrill: " + complaint + "\n" + kTry;
}

struct Case {
  std::vector<std::string> arguments;
  int exitCode;
  std::string outputStart;  // what standard output begins with ("" for nothing at all)
  std::string errors;       // all of standard error
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {{"--help"}, 0, "Usage: lexdrill [OPTION]... [FILE]...\n", ""},
      {{"--version"}, 0, "lexdrill ", ""},
      {{"--vers"}, 0, "lexdrill ", ""},
      {{"--bogus"}, 2, "", Refusal("unrecognized option '--bogus'")},
      {{"-x"}, 2, "", Refusal("invalid option -- 'x'")},
      {{"no-such-list.tsv"}, 2, "", "lexdrill: no-such-list.tsv: No such file or directory\n"},
      {{"--pairs=0"}, 2, "", "lexdrill: invalid number of pairs: '0'\n"},
      {{"--s"}, 2, "", Refusal("option '--s' is ambiguous; possibilities: '--shuffle' '--seed'")},
      {{"--help=1"}, 2, "", Refusal("option '--help' doesn't allow an argument")},
      {{"--", "--help"}, 2, "", "lexdrill: --help: No such file or directory\n"},
  };
  return cases;
}

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments)
    shown += argument + " ";
  return shown;
}

TEST(OptionsTest, AnswersOnTheirStreamsWithTheirExitCodesReadingNoInput) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Shown(c.arguments));
    RunOptions options;
    options.arguments = c.arguments;
    options.input = Fixture("all_right.in");
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    if (c.outputStart.empty()) {
      EXPECT_EQ(result.output, "");
    } else {
      EXPECT_TRUE(result.output.starts_with(c.outputStart)) << result.output;
    }
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.inputConsumed, 0);
  }
}

using OptionsThenTheDrillTest = NeedsTheDrill;
using OptionsOnATerminalTest = NeedsATerminal;

TEST_F(OptionsThenTheDrillTest, OptionsEndedByTwoDashesRunTheDrillAsWithout) {
  RunOptions options;
  options.arguments = {"--"};
  options.input = Fixture("all_right.in");
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, Fixture("all_right.out"));
}

TEST(OptionsTest, AHelpThatCannotBeWrittenIsAFailure) {
  RunOptions options;
  options.arguments = {"--help"};
  options.outputKind = StreamKind::DevFull;
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors, "lexdrill: write error: No space left on device\n");
}

// On a terminal (standard input and output, the controlling terminal; standard error a file):
// a refusal sends it no byte and changes none of its settings.
TEST_F(OptionsOnATerminalTest, ARefusalLeavesTheTerminalAlone) {
  for (const Case& c : Cases()) {
    if (c.exitCode == 0) continue;
    SCOPED_TRACE(Shown(c.arguments));
    EXPECT_EQ(RefusalOnATerminal(c.arguments), c.errors);
  }
}

// The help on a terminal is plain text: the terminal's own settings, no sequence of the drill.
TEST_F(OptionsOnATerminalTest, TheHelpOnATerminalIsPlainLines) {
  PtyOptions options;
  options.arguments = {"--help"};
  PtySession pty(options);
  const PtyEnd end = pty.WaitForEnd();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(pty.Written().find('\x1b'), std::string::npos) << pty.Written();
  EXPECT_TRUE(pty.ScreenShows("Usage: lexdrill [OPTION]...")) << pty.DescribeScreen();
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  EXPECT_EQ(HandBackFaults(pty.Vt()), "");
}

}  // namespace
}  // namespace lexdrill::e2e
