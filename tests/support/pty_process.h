// The one way the tests and the bench start a program and signal it: a new session's leader,
// on a pseudo-terminal that becomes its controlling terminal or on none, its standard streams
// as the caller asks; bytes written to the terminal and read back from it. The end-to-end tests
// (tests/e2e/run_binary.*, pty_session.*) and the bench's terminal tool (bench/pty_session.*)
// build on it; bench/ builds this file from here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexdrill::pty {

using Clock = std::chrono::steady_clock;

// The size of the terminals the tests and the bench run the program on: the drill's standard
// screen, 25 rows of 80 columns.
inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

// How long a test waits for a condition (a screen, a program's end) before it fails: generous,
// so that an oversubscribed machine only makes it slower.
inline constexpr std::chrono::seconds kConditionWait{20};

// The terminal's side of a new pseudo-terminal of rows x columns, non-blocking and closed at
// exec; master is -1 (errno says why) when there is none.
struct Terminal {
  int master = -1;
  std::string slaveName;
};
Terminal OpenTerminal(int rows, int columns);

// Where one of a child's standard streams leads: the terminal; a file the child opens with
// flags (after the terminal has become its controlling terminal, so that /dev/tty is the
// terminal); a descriptor of the caller's (a pipe's end, an open file whose offset it shares);
// or nowhere, closed.
struct Stream {
  enum class Kind { Terminal, File, Descriptor, Closed };
  Kind kind = Kind::Terminal;
  std::string path;     // File
  int flags = 0;        // File
  int descriptor = -1;  // Descriptor

  static Stream File(std::string path, int flags) {
    return {Kind::File, std::move(path), flags, -1};
  }
  static Stream Of(int descriptor) { return {Kind::Descriptor, {}, 0, descriptor}; }
  static Stream Closed() { return {Kind::Closed, {}, 0, -1}; }
};

struct Launch {
  std::vector<std::string> command;      // the program's path, then its arguments
  std::vector<std::string> environment;  // the whole environment
  Stream input;
  Stream output;
  Stream error;
  bool rawTerminal = false;         // the terminal made raw first, so that bytes pass unchanged
  bool nonBlocking = false;         // the terminal's open file left non-blocking, as a parent may
  long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes; -1: none
  std::vector<int> ignoredSignals;  // ignored when it starts (as nohup leaves SIGHUP)
};

struct Started {
  pid_t pid = -1;  // -1: the program did not start (error says why)
  std::string error;
  Clock::time_point execAt;  // the program's side's clock right before its execve
};

// Forks, and execs the program in a new session with the signals as a shell leaves them (the
// default dispositions but those asked to be ignored, none blocked) and no core file; on the
// terminal, which becomes its controlling terminal, or, for a Terminal{} without a slave, on no
// terminal at all. Returns once the exec has happened or failed. Standard output is flushed
// first.
Started Start(const Terminal& terminal, const Launch& launch);

// Sends signal to pid only when pid is a process whose parent is parent: the caller's own
// child, or the child of a wrapper of the caller's (a tmux pane's shell). Never to a pid of 0 or
// below, which would reach a process group or every process the caller may signal. Empty when
// the signal went; otherwise why not, and nothing was sent. A child that has ended but is not
// yet waited for still holds its pid: the signal does nothing then.
std::string SignalChild(pid_t pid, int signal, pid_t parent);
std::string SignalChild(pid_t pid, int signal);  // the caller's own child

// The fields of /proc/<pid>/stat after the command name (" state ppid ..."), empty when there
// is no such process.
std::string StatFields(pid_t pid);
// The parent of a process (from /proc), or -1 when there is no such process.
pid_t ParentOf(pid_t pid);

// In a child between fork and exec, async-signal-safe: a new session, led by the child, on the
// terminal slaveName as its controlling terminal unless slaveName is empty. The terminal's
// descriptor; -1 without one, or when it cannot be opened (errno says why).
int LeadSession(const std::string& slaveName);
// In a child between fork and exec, async-signal-safe: no core file, and the signals as a shell
// leaves them, every disposition the default and none blocked.
void AsAShellLeavesIt();

// Waits up to wait for the terminal to have bytes, then reads what it has, once, onto the end
// of into. ended: every descriptor of the program's side is closed.
struct Read {
  std::size_t bytes = 0;
  bool ended = false;
};
Read ReadSome(int master, std::chrono::milliseconds wait, std::string& into);

// Writes all of bytes, waiting while the terminal (or a pipe) takes no more; false when a write
// fails. Async-signal-safe, for a child's signal handler too.
bool WriteAll(int master, std::string_view bytes);

}  // namespace lexdrill::pty
