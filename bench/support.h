// What the benchmark tools share: medians, command lines split into programs, failing loudly.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lexdrill::bench {

using Clock = std::chrono::steady_clock;

// One program to start: its argument vector (argv[0] is the path).
using Command = std::vector<std::string>;

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);

// Microseconds between two moments, as a fraction.
double MicrosecondsBetween(Clock::time_point from, Clock::time_point to);

// The arguments after "--", split at each ":::" into programs.
std::vector<Command> CommandsAfter(const std::vector<std::string>& arguments);

// The value of "--name VALUE" among the arguments before "--", or fallback.
std::string OptionValue(const std::vector<std::string>& arguments, const std::string& name,
                        const std::string& fallback);
int OptionNumber(const std::vector<std::string>& arguments, const std::string& name, int fallback);

// Whether "--name" stands among the arguments before "--".
bool HasFlag(const std::vector<std::string>& arguments, const std::string& name);

// argv as strings, without the program's own name.
std::vector<std::string> ArgumentsOf(int argc, char** argv);

// execv's argument vector for command; the strings stay owned by command.
std::vector<char*> ArgvOf(const Command& command);

// Report what failed and end the tool with status 2; FailSystem adds errno's text.
[[noreturn]] void Fail(const std::string& what);
[[noreturn]] void FailSystem(const std::string& what);

std::string ReadWholeFile(const std::string& path);
// Creates or truncates path and writes all of bytes to it; fails the tool when it cannot.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace lexdrill::bench
