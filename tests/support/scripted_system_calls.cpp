// A seam: the system calls of platform/system_calls.h for the unit tests, and their script.
#include "support/scripted_system_calls.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/system_calls.h"

namespace lexdrill {
namespace testing {
namespace {

struct Step {
  ScriptStep script;
  int seen = 0;  // the calls of its kind on its descriptor so far
};

std::vector<Step> steps;
std::vector<CallRecord> calls;

// What the steps say of one call: every step of its kind and descriptor counts it.
struct Fate {
  int error = 0;
  bool pretend = false;
  std::vector<std::function<void()>> before;
  std::vector<std::function<void()>> after;
};

Fate FateOf(Call call, int fd) {
  Fate fate;
  for (Step& step : steps) {
    const ScriptStep& script = step.script;
    if (script.call != call || (script.fd != kAnyFd && script.fd != fd)) continue;
    const int nth = ++step.seen;
    if (nth < script.first || (script.count != kEveryLater && nth >= script.first + script.count)) {
      continue;
    }
    if (fate.error == 0) fate.error = script.error;
    fate.pretend = fate.pretend || script.pretend;
    if (script.before) fate.before.push_back(script.before);
    if (script.after) fate.after.push_back(script.after);
  }
  return fate;
}

// Runs the call as the steps say, between their own code, and records it: make(record) makes
// it. errno is what the call left.
template <class Make>
long Made(CallRecord record, long pretended, Make make) {
  const Fate fate = FateOf(record.call, record.fd);
  for (const std::function<void()>& before : fate.before)
    before();
  if (fate.error != 0) {
    record.result = -1;
    record.error = fate.error;
  } else if (fate.pretend) {
    record.result = pretended;
  } else {
    record.result = make(record);
    record.error = record.result < 0 ? errno : 0;
  }
  const long result = record.result;
  const int error = record.error;
  calls.push_back(std::move(record));
  for (const std::function<void()>& after : fate.after)
    after();
  errno = error;
  return result;
}

CallRecord Asked(Call call, int fd) {
  CallRecord record;
  record.call = call;
  record.fd = fd;
  return record;
}

}  // namespace

void ResetSystemCalls() {
  steps.clear();
  calls.clear();
}

void Script(ScriptStep step) {
  steps.push_back({std::move(step)});
}

ScriptStep Failing(Call call, int fd, int error, int count) {
  ScriptStep step;
  step.call = call;
  step.fd = fd;
  step.count = count;
  step.error = error;
  return step;
}

ScriptStep Pretending(Call call, int fd, int count) {
  ScriptStep step = Failing(call, fd, 0, count);
  step.pretend = true;
  return step;
}

ScriptStep Around(Call call, int fd, int nth, std::function<void()> before,
                  std::function<void()> after) {
  ScriptStep step = Failing(call, fd, 0, 1);
  step.first = nth;
  step.before = std::move(before);
  step.after = std::move(after);
  return step;
}

const std::vector<CallRecord>& RecordedCalls() {
  return calls;
}

std::vector<CallRecord> RecordedCalls(Call call, int fd) {
  std::vector<CallRecord> chosen;
  for (const CallRecord& record : calls) {
    if (record.call == call && record.fd == fd) chosen.push_back(record);
  }
  return chosen;
}

}  // namespace testing

namespace platform {

ssize_t SystemRead(int fd, void* buffer, std::size_t count) {
  return testing::Made(
      testing::Asked(testing::Call::Read, fd), 0, [&](testing::CallRecord& record) {
        const ssize_t got = read(fd, buffer, count);
        if (got > 0)
          record.bytes.assign(static_cast<const char*>(buffer), static_cast<std::size_t>(got));
        return static_cast<long>(got);
      });
}

ssize_t SystemWrite(int fd, const void* bytes, std::size_t count) {
  testing::CallRecord asked = testing::Asked(testing::Call::Write, fd);
  asked.bytes.assign(static_cast<const char*>(bytes), count);
  return testing::Made(std::move(asked), static_cast<long>(count), [&](testing::CallRecord&) {
    return static_cast<long>(write(fd, bytes, count));
  });
}

int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  testing::CallRecord asked = testing::Asked(testing::Call::Poll, count > 0 ? fds[0].fd : -1);
  asked.timeoutMs = timeoutMs;
  return static_cast<int>(testing::Made(std::move(asked), 0, [&](testing::CallRecord&) {
    return static_cast<long>(poll(fds, count, timeoutMs));
  }));
}

int SystemSetTerminal(int fd, int when, const termios* settings) {
  testing::CallRecord asked = testing::Asked(testing::Call::SetTerminal, fd);
  asked.settings = *settings;
  return static_cast<int>(testing::Made(std::move(asked), 0, [&](testing::CallRecord&) {
    return static_cast<long>(tcsetattr(fd, when, settings));
  }));
}

}  // namespace platform
}  // namespace lexdrill
