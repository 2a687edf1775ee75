// A program on a pseudo-terminal, driven from the terminal's side: the terminal opened, the
// program started on it as a new session's leader whose controlling terminal it is, bytes
// written to the terminal and read back from it. The end-to-end tests (tests/e2e/pty_session.*)
// and the bench's terminal tool (bench/pty_session.*) build their sessions on it; bench/ builds
// this file from here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lexdrill::pty {

using Clock = std::chrono::steady_clock;

// The size of the terminals the tests and the bench run the program on: the drill's standard
// screen, 25 rows of 80 columns.
inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

// The terminal's side of a new pseudo-terminal of rows x columns, non-blocking and closed at
// exec; master is -1 (errno says why) when there is none.
struct Terminal {
  int master = -1;
  std::string slaveName;
};
Terminal OpenTerminal(int rows, int columns);

// Where a standard stream of the program leads: the terminal, or a file the program's side
// opens with these flags (after the terminal has become its controlling terminal, so that
// /dev/tty is the terminal).
struct Stream {
  std::string path;  // empty: the terminal
  int flags = 0;
};

struct Launch {
  std::vector<std::string> command;      // the program's path, then its arguments
  std::vector<std::string> environment;  // the whole environment
  Stream input;
  Stream output;
  Stream error;
  bool nonBlocking = false;         // the terminal's open file left non-blocking, as a parent may
  long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes; -1: none
  std::vector<int> ignoredSignals;  // ignored when it starts (as nohup leaves SIGHUP)
};

struct Started {
  pid_t pid = -1;            // -1: the program did not start
  Clock::time_point execAt;  // the program's side's clock right before its execve
};

// Forks, and execs the program on the terminal with the signals as a shell leaves them (the
// default dispositions but those asked to be ignored, none blocked) and no core file. Returns
// once the exec has happened or failed. Standard output is flushed first.
Started Start(const Terminal& terminal, const Launch& launch);

// Waits up to wait for the terminal to have bytes, then reads what it has, once, onto the end
// of into. ended: every descriptor of the program's side is closed.
struct Read {
  std::size_t bytes = 0;
  bool ended = false;
};
Read ReadSome(int master, std::chrono::milliseconds wait, std::string& into);

// Writes all of bytes, waiting while the terminal takes no more; false when a write fails.
bool WriteAll(int master, std::string_view bytes);

}  // namespace lexdrill::pty
