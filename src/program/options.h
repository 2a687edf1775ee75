// The command line, read before start-up touches anything: GNU-style long options, --help and
// --version, and a refusal of every other argument.
#pragma once

#include <span>
#include <string>

namespace lexdrill {

// Where an answer to the command line goes.
enum class AnswerStream { StandardOutput, StandardError };

// What the command line asks for: the drill, or an answer and an exit code instead.
struct CommandLine {
  bool runDrill = true;
  AnswerStream stream = AnswerStream::StandardOutput;
  std::string answer;  // whole lines, each ended by LF
  int exitCode = 0;
};

// The exit code of a refused command line.
inline constexpr int kUsageExitCode = 2;

// Reads the arguments after the program's name, as getopt_long with argument permutation
// reads them: the options in their order, the first that ends the run decides (--help, or
// --version, or the complaint about an argument no option knows), and only then an operand
// counts, the first one being "extra". A long option may be abbreviated to any prefix that
// names one option alone ("--vers"); "--" ends the options, and whatever follows is an
// operand. No argument at all: the drill.
CommandLine ReadCommandLine(std::span<const char* const> arguments);

// The help text: usage, what the drill does, the options, how to quit, the manual page.
std::string HelpText();

// The version line, then the copyright and licence lines.
std::string VersionText();

}  // namespace lexdrill
