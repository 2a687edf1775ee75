// Running the real binary on redirected streams, detached from any terminal (a new session),
// so that a test run inside a terminal leaves that terminal alone; or with a pseudo-terminal of
// its own. Started by the one launcher, tests/support/pty_process.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/pty_process.h"

namespace lexdrill::e2e {

// The path of a binary under test: the test build's own (LEXDRILL_BINARY's directory), or the
// directory LEXDRILL_BINARY_DIR names (a cross build's, say).
std::string BinaryPath(const std::string& name);

// Where a standard stream of the program under test leads, for RunProgram and PtySession
// alike: the test's terminal; a file of the test's (input: holding the bytes given); a pipe
// the test feeds or reads, or one whose reader has gone; closed; or a device.
enum class StreamKind { Terminal, File, Pipe, BrokenPipe, Closed, DevNull, DevFull, DevTty };

// The launcher's stream for a kind that needs nothing of the test's: the terminal, closed, a
// device, or (File) the file at path.
pty::Stream LaunchStream(StreamKind kind, const std::string& path = {}, bool output = false);

struct RunOptions {
  // Run through the command LEXDRILL_RUNNER names, when it is set (an emulator such as
  // "/usr/bin/qemu-aarch64-static -L /usr/aarch64-linux-gnu", its first word a full path).
  std::string binary = BinaryPath("lexdrill");
  std::vector<std::string> arguments;  // after the program's name
  std::string input;                   // the bytes of standard input (File or Pipe)
  std::string inputPath;               // File: standard input is this file instead (for big inputs)
  StreamKind inputKind = StreamKind::File;  // File, Pipe, Closed or DevNull
  // Pipe: the feeding stops for `pause` once this many bytes are in, then goes on.
  std::size_t pauseAfter = std::string::npos;
  std::chrono::milliseconds pause{0};
  // Pipe output: the reader takes this many bytes, then closes its end (as `| head -c N`).
  std::size_t outputTaken = std::string::npos;
  // A new pseudo-terminal as the controlling terminal, not on any standard stream (what it is
  // sent is collected as with StreamKind::Terminal output).
  bool controllingTerminal = false;
  // Pipe, BrokenPipe, Closed, DevFull, or Terminal: a new pseudo-terminal of 80x25 (raw, so
  // that its bytes come through unchanged), which is also the controlling terminal.
  StreamKind outputKind = StreamKind::Pipe;
  // Replaces the environment entirely; with a terminal, TERM=xterm joins it unless it names a
  // TERM.
  std::vector<std::string> environment;
  // Killed after this long (timedOut), generous for a loaded machine.
  std::chrono::seconds timeout{30};
};

struct RunResult {
  std::string output;  // what the program wrote to standard output
  std::string errors;  // what it wrote to standard error
  int exitCode = -1;   // -1 when it ended by a signal
  int signal = 0;      // the signal that ended it, or 0
  bool timedOut = false;
  long inputConsumed = -1;  // File input: how many bytes of it the program read
  std::string terminal;     // what the program wrote to its pseudo-terminal, if it had one
  std::chrono::milliseconds elapsed{0};  // from the start to the end of the program
  // The child's peak resident memory (from the fork on, so never below what the test process
  // held then), and the pages it touched (each first touch is a fault).
  long maxResidentKiB = -1;
  long minorFaults = -1;
};

RunResult RunProgram(const RunOptions& options);

// The contents of a file in the fixtures directory.
std::string Fixture(const std::string& name);

// The twenty right answers of all_right.in as keys typed at a terminal: each ended by Enter.
std::string RightAnswersTyped();

}  // namespace lexdrill::e2e
