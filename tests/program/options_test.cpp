#include "program/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace lexdrill {
namespace {

constexpr const char* kTry = "Try 'lexdrill --help' for more information.\n";

struct Case {
  std::vector<const char*> arguments;
  // "run", "help", "version", the complaint line that a refusal begins with (followed by the
  // line that points to --help), or "value: " and the one line of a bad value.
  std::string answer;
  PairChoice choice = {};  // what a run drills
};

PairChoice Choice(std::vector<const char*> files, bool reverse, bool shuffle,
                  std::optional<std::uint64_t> seed, std::optional<std::size_t> count) {
  PairChoice choice;
  choice.files = std::move(files);
  choice.reverse = reverse;
  choice.shuffle = shuffle;
  choice.seed = seed;
  choice.count = count;
  return choice;
}

std::string Shown(const std::vector<const char*>& arguments) {
  std::string shown;
  for (const char* argument : arguments)
    shown += ::testing::PrintToString(std::string(argument)) + " ";
  return shown;
}

TEST(OptionsTest, WhatEachCommandLineAsksFor) {
  const std::vector<const char*> files{"words.tsv", "more.csv"};
  const Case cases[] = {
      {{}, "run"},
      {{"--"}, "run"},
      {{"--help"}, "help"},
      {{"--version"}, "version"},
      // Abbreviations: any prefix names the one option it begins.
      {{"--h"}, "help"},
      {{"--vers"}, "version"},
      {{"--sh"}, "run", Choice({}, false, true, std::nullopt, std::nullopt)},
      {{"--s"}, "lexdrill: option '--s' is ambiguous; possibilities: '--shuffle' '--seed'"},
      {{"--s=1"}, "lexdrill: option '--s=1' is ambiguous; possibilities: '--shuffle' '--seed'"},
      // The first option that ends the run decides, whatever follows it.
      {{"--help", "--version"}, "help"},
      {{"--version", "--help"}, "version"},
      {{"--help", "--bogus"}, "help"},
      {{"--bogus", "--help"}, "lexdrill: unrecognized option '--bogus'"},
      {{"--pairs=x", "--help"}, "value: lexdrill: invalid number of pairs: 'x'"},
      {{"--help", "--pairs=x"}, "help"},
      // Every operand is a file, wherever it stands; after "--", whatever it looks like.
      {{"words.tsv", "--help"}, "help"},
      {{"words.tsv", "more.csv"}, "run", Choice(files, false, false, std::nullopt, std::nullopt)},
      {{"words.tsv", "--reverse", "more.csv"},
       "run",
       Choice(files, true, false, std::nullopt, std::nullopt)},
      {{"--", "--help"}, "run", Choice({"--help"}, false, false, std::nullopt, std::nullopt)},
      {{"-"}, "run", Choice({"-"}, false, false, std::nullopt, std::nullopt)},
      {{""}, "run", Choice({""}, false, false, std::nullopt, std::nullopt)},
      // The options of the pairs; a value after "=" or as the next argument.
      {{"--reverse"}, "run", Choice({}, true, false, std::nullopt, std::nullopt)},
      {{"--shuffle", "--seed=7"}, "run", Choice({}, false, true, 7, std::nullopt)},
      {{"--seed", "7"}, "run", Choice({}, false, true, 7, std::nullopt)},
      {{"--seed=18446744073709551615"}, "run", Choice({}, false, true, UINT64_MAX, std::nullopt)},
      {{"--pairs=3", "words.tsv"}, "run", Choice({"words.tsv"}, false, false, std::nullopt, 3)},
      {{"--pa", "3"}, "run", Choice({}, false, false, std::nullopt, 3)},
      {{"--pairs=99999999999999999999999"},
       "run",
       Choice({}, false, false, std::nullopt, SIZE_MAX)},
      {{"--pairs", "--reverse"}, "value: lexdrill: invalid number of pairs: '--reverse'"},
      {{"--pairs"}, "lexdrill: option '--pairs' requires an argument"},
      {{"--seed"}, "lexdrill: option '--seed' requires an argument"},
      {{"--pairs=0"}, "value: lexdrill: invalid number of pairs: '0'"},
      {{"--pairs="}, "value: lexdrill: invalid number of pairs: ''"},
      {{"--pairs=-1"}, "value: lexdrill: invalid number of pairs: '-1'"},
      {{"--pairs=+3"}, "value: lexdrill: invalid number of pairs: '+3'"},
      {{"--pairs=3x"}, "value: lexdrill: invalid number of pairs: '3x'"},
      {{"--seed=-1"}, "value: lexdrill: invalid seed: '-1'"},
      {{"--seed=18446744073709551616"}, "value: lexdrill: invalid seed: '18446744073709551616'"},
      {{"--seed=a\x1b"}, "value: lexdrill: invalid seed: 'a\\033'"},
      {{"--reverse=1"}, "lexdrill: option '--reverse' doesn't allow an argument"},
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
      {{"-\n"}, "lexdrill: invalid option -- '\\n'"},
      {{"--it's\\"}, "lexdrill: unrecognized option '--it\\'s\\\\'"},
      {{"--\t\x7f"}, "lexdrill: unrecognized option '--\\t\\177'"},
      {{"--a\xc3\xb1o"}, "lexdrill: unrecognized option '--a\\303\\261o'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.arguments));
    const CommandLine line = ReadCommandLine(c.arguments);
    if (c.answer == "run") {
      EXPECT_TRUE(line.runDrill);
      EXPECT_EQ(line.answer, "");
      EXPECT_EQ(line.choice.files, c.choice.files);
      EXPECT_EQ(line.choice.reverse, c.choice.reverse);
      EXPECT_EQ(line.choice.shuffle, c.choice.shuffle);
      EXPECT_EQ(line.choice.seed, c.choice.seed);
      EXPECT_EQ(line.choice.count, c.choice.count);
      continue;
    }
    EXPECT_FALSE(line.runDrill);
    if (c.answer == "help" || c.answer == "version") {
      EXPECT_EQ(line.stream, AnswerStream::StandardOutput);
      EXPECT_EQ(line.answer, c.answer == "help" ? HelpText() : VersionText());
      EXPECT_EQ(line.exitCode, 0);
    } else {
      EXPECT_EQ(line.stream, AnswerStream::StandardError);
      const std::string value = "value: ";
      EXPECT_EQ(line.answer, c.answer.starts_with(value) ? c.answer.substr(value.size()) + "\n"
                                                         : c.answer + "\n" + kTry);
      EXPECT_EQ(line.exitCode, 2);
    }
  }
}

// A file's name in a refusal keeps its characters, but no control byte.
TEST(OptionsTest, EscapedNames) {
  EXPECT_EQ(Escaped("lists/espa\u00f1ol.tsv", true), "lists/espa\u00f1ol.tsv");
  EXPECT_EQ(Escaped("it's a \\ name", true), "it's a \\\\ name");
  EXPECT_EQ(Escaped("a\x1b[2Jb\t\n", true), "a\\033[2Jb\\t\\n");
  EXPECT_EQ(Escaped("\xc2\x9b"
                    "1m\x7f\xff",
                    true),
            "\\302\\2331m\\177\\377");
  EXPECT_EQ(Escaped("a\xc3\xb1o", false), "a\\303\\261o");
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
