// One program on a pseudo-terminal of 80x25, seen from the terminal's side: starting it, sending
// keys, reading what it writes back, its CPU time, and strace attached to it for a while.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support.h"

namespace lexdrill::bench {

using std::chrono::milliseconds;

inline constexpr milliseconds kFirstByteWait{2000};
inline constexpr milliseconds kReadyWait{5000};
inline constexpr milliseconds kEndWait{10000};

inline const std::string kLeft = "\x1b[D";
inline const std::string kInsert = "\x1b[2~";
inline const std::string kEnter = "\r";

// A program as the pty tools take it: leading words "<FILE" (standard input from FILE instead
// of the terminal) and "+STEP" (steps of its own, for the modes that have steps) come off the
// command.
struct Program {
  Command command;
  std::string inPath;
  std::vector<std::string> steps;
};
Program ProgramOf(Command command);

struct Session {
  int master = -1;
  pid_t pid = -1;
  bool ended = false;   // the slave side is closed: the program is gone
  bool reaped = false;  // waited for: pid names nothing any more
  std::string transcript;
  Clock::time_point execAt;  // the child's clock right before its execve
};

// Starts the program on a new pseudo-terminal with the end-to-end tests' driver
// (tests/support/pty_process.h): 80x25, TERM=xterm, LANG=C.UTF-8, INPUTRC=/dev/null, no
// LC_ALL, LC_CTYPE or NO87. The master is non-blocking and closed at exec, so no other program
// inherits it.
Session Start(const Program& program);

// Reads what is there, waiting up to timeout for it; the number of bytes read.
std::size_t ReadSome(Session& session, milliseconds timeout);
// Reads until quiet passes without a byte; the number of bytes read.
std::size_t ReadUntilQuiet(Session& session, milliseconds quiet);

// What the program writes in answer to the last key: the bytes from the first one (waited
// for up to kFirstByteWait) until quiet passes without another.
struct Answer {
  std::size_t bytes = 0;
  double latencyUs = 0;  // key sent to first byte; 0 when nothing came
};
Answer Settle(Session& session, milliseconds quiet, Clock::time_point sentAt);

// Writes all of bytes, waiting while the terminal takes no more.
void Send(Session& session, const std::string& bytes);
Answer Press(Session& session, const std::string& key, milliseconds quiet);

// Writes bytes as fast as the terminal takes them, reading the answers meanwhile, then reads
// until the program has taken every byte and quiet has passed. A terminal that takes nothing
// for a second gets no more; the bytes it took are in sent.
struct PasteAnswer {
  std::size_t sent = 0;
  std::size_t bytes = 0;
  double latencyUs = 0;
};
PasteAnswer Paste(Session& session, const std::string& bytes, milliseconds quiet);

// Reads until text has appeared after offset from; false after the timeout.
bool WaitForText(Session& session, const std::string& text, std::size_t from, milliseconds timeout);

// Starts the program and waits until ready (if not empty) has appeared and the output has
// gone quiet; fails the tool when it never appears.
Session StartReady(const Program& program, const std::string& ready, milliseconds quiet,
                   const std::string& dumpPath);

// Reads until the program has closed the terminal, then reaps it: its exit status, or 128 + the
// signal that ended it. A program still there after the timeout is killed.
int WaitForEnd(Session& session, milliseconds timeout);
void Stop(Session& session);  // SIGTERM, then WaitForEnd; nothing for a reaped program
void Kill(Session& session);  // SIGKILL, then WaitForEnd; nothing for a reaped program

// Writes the transcript to path (nothing for an empty path).
void Dump(const std::string& path, const Session& session);

// The CPU time (user and system) the process has used so far, in microseconds: the scheduler's
// own sum from /proc/PID/schedstat (nanoseconds), or, where the kernel has none, utime + stime
// from /proc/PID/stat (clock ticks, far coarser). PreciseCpu tells which one is there.
double CpuMicroseconds(pid_t pid);
bool PreciseCpu();

// strace attached to a running program (-f -o FILE -p PID) until Detach.
struct Tracer {
  pid_t pid = -1;
  int messages = -1;  // strace's standard error
};
// writesOnly: only write calls, with every byte they wrote in hex (-e trace=write -xx);
// otherwise every call with 1 byte of each string (-s 1).
Tracer Attach(pid_t tracee, const std::string& path, bool writesOnly);
void Detach(Tracer& tracer);

// count letters A-Z over and over, the first one being letter number from.
std::string Letters(std::size_t count, std::size_t from = 0);

}  // namespace lexdrill::bench
