// The unit tests' system calls (platform/system_calls.h), linked in place of the program's own:
// each call is the system's, and is recorded, unless a step of the script takes it. A wait for
// input (poll) counts as a call on the first descriptor it waits on. A step picks calls by
// kind, descriptor and number, and fails them, reports them done without making them, or runs
// the test's own code just before or after them: bytes the terminal sends only then (an answer
// late or split), a signal at that very call.
//
// Calls made from a signal handler are recorded too: the tests raise signals only from their
// own code or a step's, never while the seam is recording.
#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lexdrill::testing {

enum class Call : std::uint8_t { Read, Write, Poll, SetTerminal };

struct CallRecord {
  Call call = Call::Read;
  int fd = -1;
  std::string bytes;   // what a read gave, or a write was to write
  int timeoutMs = 0;   // of a wait
  termios settings{};  // what a settings request asked for
  long result = 0;
  int error = 0;  // when result < 0
};

inline constexpr int kAnyFd = -1;
inline constexpr int kEveryLater = -1;

struct ScriptStep {
  Call call = Call::Read;
  int fd = kAnyFd;
  int first = 1;  // the first call it takes, counting the calls of its kind on fd from 1
  int count = 1;  // how many from there on, or kEveryLater
  int error = 0;  // the call fails with this error and is not made
  // A write or a settings request is reported done, all of it, and not made; a wait, as ended
  // with nothing ready.
  bool pretend = false;
  std::function<void()> before;
  std::function<void()> after;
};

// No step, nothing recorded.
void ResetSystemCalls();
void Script(ScriptStep step);

// The steps as tests write them, counting from the next call of the kind on fd: count calls
// fail with error; count calls are reported done and not made; the nth has the test's code
// run just before it, and after.
ScriptStep Failing(Call call, int fd, int error, int count = 1);
ScriptStep Pretending(Call call, int fd, int count = kEveryLater);
ScriptStep Around(Call call, int fd, int nth, std::function<void()> before,
                  std::function<void()> after = nullptr);

// Every call since ResetSystemCalls, in the order they ended; or those of one kind on fd.
const std::vector<CallRecord>& RecordedCalls();
std::vector<CallRecord> RecordedCalls(Call call, int fd);

}  // namespace lexdrill::testing
