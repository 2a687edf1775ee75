#include "program/options.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace lexdrill {
namespace {

constexpr const char* kTry = "Try 'lexdrill --help' for more information.\n";

struct Case {
  std::vector<const char*> arguments;
  // "run", "help", "version", or the complaint line that a refusal begins with.
  std::string answer;
};

TEST(OptionsTest, WhatEachCommandLineAsksFor) {
  const Case cases[] = {
      {{}, "run"},
      {{"--"}, "run"},
      {{"--help"}, "help"},
      {{"--version"}, "version"},
      // Abbreviations: any prefix names the one option it begins.
      {{"--h"}, "help"},
      {{"--vers"}, "version"},
      // The first option that ends the run decides, whatever follows it.
      {{"--help", "--version"}, "help"},
      {{"--version", "--help"}, "version"},
      {{"--help", "--bogus"}, "help"},
      {{"--bogus", "--help"}, "lexdrill: unrecognized option '--bogus'"},
      // Operands count only after the options: the first one is extra.
      {{"answers.txt", "--help"}, "help"},
      {{"answers.txt", "more"}, "lexdrill: extra operand 'answers.txt'"},
      {{"--", "--help"}, "lexdrill: extra operand '--help'"},
      {{"-"}, "lexdrill: extra operand '-'"},
      {{""}, "lexdrill: extra operand ''"},
      // No short options: the first letter is the invalid one.
      {{"-x"}, "lexdrill: invalid option -- 'x'"},
      {{"-hv"}, "lexdrill: invalid option -- 'h'"},
      {{"--helpme"}, "lexdrill: unrecognized option '--helpme'"},
      {{"--bogus=1"}, "lexdrill: unrecognized option '--bogus=1'"},
      {{"--=help"}, "lexdrill: unrecognized option '--=help'"},
      {{"---help"}, "lexdrill: unrecognized option '---help'"},
      {{"--help=yes"}, "lexdrill: option '--help' doesn't allow an argument"},
      {{"--vers="}, "lexdrill: option '--version' doesn't allow an argument"},
      // No byte of an argument reaches the terminal as a control.
      {{"a\x1b[2Jb"}, "lexdrill: extra operand 'a\\033[2Jb'"},
      {{"-\n"}, "lexdrill: invalid option -- '\\n'"},
      {{"it's\\"}, "lexdrill: extra operand 'it\\'s\\\\'"},
      {{"--\t\x7f"}, "lexdrill: unrecognized option '--\\t\\177'"},
      {{"a\xc3\xb1o"}, "lexdrill: extra operand 'a\\303\\261o'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* argument : c.arguments)
      shown += ::testing::PrintToString(std::string(argument)) + " ";
    SCOPED_TRACE(shown);
    const CommandLine line = ReadCommandLine(c.arguments);
    if (c.answer == "run") {
      EXPECT_TRUE(line.runDrill);
      EXPECT_EQ(line.answer, "");
      continue;
    }
    EXPECT_FALSE(line.runDrill);
    if (c.answer == "help" || c.answer == "version") {
      EXPECT_EQ(line.stream, AnswerStream::StandardOutput);
      EXPECT_EQ(line.answer, c.answer == "help" ? HelpText() : VersionText());
      EXPECT_EQ(line.exitCode, 0);
    } else {
      EXPECT_EQ(line.stream, AnswerStream::StandardError);
      EXPECT_EQ(line.answer, c.answer + "\n" + kTry);
      EXPECT_EQ(line.exitCode, 2);
    }
  }
}

// Every line shorter than 80 columns and ended by LF; the version line names the program and a
// version of three numbers.
TEST(OptionsTest, TheHelpAndVersionTexts) {
  const std::string help = HelpText();
  for (const std::string& text : {help, VersionText()}) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
    EXPECT_EQ(start, text.size()) << "the text ends with a line end";
  }
  const std::string version = VersionText();
  const std::string first = version.substr(0, version.find('\n'));
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(lexdrill [0-9]+\.[0-9]+\.[0-9]+)"))) << first;
}

}  // namespace
}  // namespace lexdrill
