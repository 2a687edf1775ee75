// The command line, read before start-up touches anything: GNU-style long options (--help,
// --version, and the word lists' --reverse, --shuffle, --seed and --pairs), the word lists'
// files, and a refusal of every other argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexdrill {

// Where an answer to the command line goes.
enum class AnswerStream { StandardOutput, StandardError };

// How the pairs are drilled: the word lists' files (none: the built-in vocabulary), each pair
// the other way round, in a random order (that the seed decides, when one is given), and how
// many of them.
struct PairChoice {
  std::vector<const char*> files;
  bool reverse = false;
  bool shuffle = false;
  std::optional<std::uint64_t> seed;  // only with shuffle: --seed sets both
  std::optional<std::size_t> count;
};

// What the command line asks for: the drill, or an answer and an exit code instead.
struct CommandLine {
  bool runDrill = true;
  AnswerStream stream = AnswerStream::StandardOutput;
  std::string answer;  // whole lines, each ended by LF
  int exitCode = 0;
  PairChoice choice;
};

// The exit code of a refused command line.
inline constexpr int kUsageExitCode = 2;

// Reads the arguments after the program's name, as getopt_long with argument permutation
// reads them: the options in their order, the first that ends the run decides (--help, or
// --version, or the complaint about an argument no option knows or an option's bad value), and
// every operand is a word list's file, in order. A long option may be abbreviated to any
// prefix that names one option alone ("--vers", "--sh"); an option's value follows an "=" or
// is the next argument; "--" ends the options, and whatever follows is a file. No argument at
// all: the drill.
CommandLine ReadCommandLine(std::span<const char* const> arguments);

// A complaint as the program says it on standard error: its name, the text, a line end.
std::string ComplaintLine(std::string_view text);

// Text as a complaint shows it: printable ASCII as it is, every other byte as a C escape (a
// backslash and a letter, or octal), so that no byte of it reaches a terminal as a control. The
// quote and the backslash are escaped too, for an argument between single quotes; with
// keepCharacters (a file's name), the quote stays, and so does each UTF-8 character from
// U+00A0 up.
std::string Escaped(std::string_view text, bool keepCharacters);

// The help text: usage, what the drill does, the word lists, the options, how to quit, the
// manual page.
std::string HelpText();

// The version line, then the copyright and licence lines.
std::string VersionText();

}  // namespace lexdrill
