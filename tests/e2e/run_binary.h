// Running the real binary on redirected streams, detached from any terminal (a new session),
// so that a test run inside a terminal leaves that terminal alone.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace lexdrill::e2e {

enum class InputKind { File, Pipe, Closed, DevNull };
enum class OutputKind { Pipe, Closed, DevFull, BrokenPipe };

struct RunOptions {
  std::string binary = LEXDRILL_BINARY;
  std::string input;  // the bytes of standard input (File or Pipe)
  InputKind inputKind = InputKind::File;
  OutputKind outputKind = OutputKind::Pipe;
  std::vector<std::string> environment;  // replaces the environment entirely
  std::chrono::seconds timeout{20};
};

struct RunResult {
  std::string output;  // what the program wrote to standard output
  int exitCode = -1;   // -1 when it ended by a signal
  int signal = 0;      // the signal that ended it, or 0
  bool timedOut = false;
  long inputConsumed = -1;  // File input: how many bytes of it the program read
};

RunResult RunProgram(const RunOptions& options);

// The contents of a file in the fixtures directory.
std::string Fixture(const std::string& name);

}  // namespace lexdrill::e2e
