// A test build's system calls: the ones LEXDRILL_TEST_FAILURES names fail, as the kernel lets
// them fail; the rest are the system's own. The variable holds rules separated by commas, each
//
//   CALL:FD:N:ERROR[:COUNT]
//
// CALL is read, write, poll (a wait for input, counted on the first descriptor it waits on) or
// tcsetattr; FD the descriptor it is made on, or * for any; N the first call that fails,
// counting that call on that descriptor from 1; COUNT how many fail from there (1 when left out,
// * for every later one). ERROR is an errno name (EINTR, EAGAIN, EIO, ENOSPC, EBADF, EPIPE,
// EFBIG), or, for tcsetattr, ignored: the request reports success and changes nothing. A failed
// call does nothing but fail. ERROR may also be a signal's name (SIGTERM, SIGTSTP, SIGHUP, ...,
// or SIG and its number): the call is made, and the signal raised right at it, with nothing of
// the program's between: before a read or a poll (the wait it is to end), after a write or
// tcsetattr (what it is to hand back). Rules the build cannot read end the program at once with
// status 125, so that a mistyped test cannot pass.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/system_calls.h"

namespace lexdrill::platform {
namespace {

enum class Call { Read, Write, Poll, SetTerminal };

constexpr int kAny = -1;
constexpr int kIgnored = -1;  // as an error: success reported, nothing done
constexpr long kEveryLater = -1;

struct Rule {
  Call call = Call::Read;
  int fd = kAny;
  long first = 0;
  long count = 1;
  int error = 0;
  int signal = 0;             // raised at the call instead of an error, when not 0
  std::atomic<long> seen{0};  // the calls this rule has counted; signal handlers count too
};

constexpr int kMaxRules = 4;
Rule rules[kMaxRules];
int ruleCount = 0;

struct ErrorName {
  std::string_view name;
  int error;
};
constexpr ErrorName kErrors[] = {{"EINTR", EINTR},   {"EAGAIN", EAGAIN},   {"EIO", EIO},
                                 {"ENOSPC", ENOSPC}, {"EBADF", EBADF},     {"EPIPE", EPIPE},
                                 {"EFBIG", EFBIG},   {"ENOMEM", ENOMEM},   {"ENOTTY", ENOTTY},
                                 {"ENXIO", ENXIO},   {"ignored", kIgnored}};

// A signal by its name (SIGTERM, SIGTSTP, SIGHUP, ...) or number (SIG34, for the real-time
// ones); 0 when there is none of that name.
int SignalNamed(std::string_view name) {
  if (!name.starts_with("SIG")) return 0;
  name.remove_prefix(3);
  int number = 0;
  for (const char c : name)
    number = c >= '0' && c <= '9' && number < NSIG ? number * 10 + (c - '0') : -1;
  if (!name.empty() && number > 0 && number < NSIG) return number;
  for (int signal = 1; signal < NSIG; ++signal) {
    const char* abbreviation = sigabbrev_np(signal);
    if (abbreviation != nullptr && name == abbreviation) return signal;
  }
  return 0;
}

[[noreturn]] void Unreadable(std::string_view rule) {
  static constexpr char kText[] = "failing_system_calls: cannot read the rule: ";
  (void)!write(2, kText, sizeof kText - 1);
  (void)!write(2, rule.data(), rule.size());
  (void)!write(2, "\n", 1);
  _exit(125);
}

// The next field of a rule, up to a colon or the end.
std::string_view Field(std::string_view& rest) {
  const std::size_t colon = rest.find(':');
  const std::string_view field = rest.substr(0, colon);
  rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  return field;
}

long Number(std::string_view field, std::string_view rule) {
  long value = 0;
  if (field.empty()) Unreadable(rule);
  for (const char c : field) {
    if (c < '0' || c > '9') Unreadable(rule);
    value = value * 10 + (c - '0');
  }
  return value;
}

void ReadRule(std::string_view text, Rule& rule) {
  std::string_view rest = text;
  const std::string_view call = Field(rest);
  if (call == "read") {
    rule.call = Call::Read;
  } else if (call == "write") {
    rule.call = Call::Write;
  } else if (call == "poll") {
    rule.call = Call::Poll;
  } else if (call == "tcsetattr") {
    rule.call = Call::SetTerminal;
  } else {
    Unreadable(text);
  }
  const std::string_view fd = Field(rest);
  rule.fd = fd == "*" ? kAny : static_cast<int>(Number(fd, text));
  rule.first = Number(Field(rest), text);
  const std::string_view error = Field(rest);
  const ErrorName* known = nullptr;
  for (const ErrorName& entry : kErrors) {
    if (entry.name == error) known = &entry;
  }
  rule.signal = SignalNamed(error);
  if ((known == nullptr && rule.signal == 0) || rule.first < 1) Unreadable(text);
  if (known != nullptr && known->error == kIgnored && rule.call != Call::SetTerminal) {
    Unreadable(text);
  }
  if (known != nullptr) rule.error = known->error;
  if (!rest.empty()) rule.count = rest == "*" ? kEveryLater : Number(rest, text);
}

// Read once, before main: the handlers that make these calls find the rules complete.
[[maybe_unused]] const bool rulesRead = [] {
  const char* text = std::getenv("LEXDRILL_TEST_FAILURES");
  std::string_view all = text != nullptr ? text : "";
  while (!all.empty()) {
    const std::size_t comma = all.find(',');
    if (ruleCount == kMaxRules) Unreadable(all);
    ReadRule(all.substr(0, comma), rules[ruleCount++]);
    all = comma == std::string_view::npos ? std::string_view{} : all.substr(comma + 1);
  }
  return true;
}();

// What the rules say of this call: the error it is to fail with (0: it is made), and the
// signal to raise after it (0: none). Every rule for the call counts it; the first that fails
// it gives the error, the first that signals the signal.
struct Fate {
  int error = 0;
  int signal = 0;
};
Fate FateOf(Call call, int fd) {
  Fate fate;
  for (int i = 0; i < ruleCount; ++i) {
    Rule& rule = rules[i];
    if (rule.call != call || (rule.fd != kAny && rule.fd != fd)) continue;
    const long nth = ++rule.seen;
    const bool applies =
        nth >= rule.first && (rule.count == kEveryLater || nth < rule.first + rule.count);
    if (!applies) continue;
    if (rule.signal != 0 && fate.signal == 0) fate.signal = rule.signal;
    if (rule.signal == 0 && fate.error == 0) fate.error = rule.error;
  }
  return fate;
}

// The call's result, with the signal raised after it and errno as the call left it.
template <class Result>
Result AfterCall(Result result, const Fate& fate) {
  if (fate.signal != 0) {
    const int error = errno;
    raise(fate.signal);
    errno = error;
  }
  return result;
}

}  // namespace

ssize_t SystemRead(int fd, void* buffer, std::size_t count) {
  const Fate fate = FateOf(Call::Read, fd);
  if (fate.error != 0) {
    errno = fate.error;
    return -1;
  }
  if (fate.signal != 0) raise(fate.signal);
  return read(fd, buffer, count);
}

ssize_t SystemWrite(int fd, const void* bytes, std::size_t count) {
  const Fate fate = FateOf(Call::Write, fd);
  if (fate.error != 0) {
    errno = fate.error;
    return -1;
  }
  return AfterCall(write(fd, bytes, count), fate);
}

int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  const Fate fate = FateOf(Call::Poll, count > 0 ? fds[0].fd : -1);
  if (fate.error != 0) {
    errno = fate.error;
    return -1;
  }
  if (fate.signal != 0) raise(fate.signal);
  return poll(fds, count, timeoutMs);
}

int SystemSetTerminal(int fd, int when, const termios* settings) {
  const Fate fate = FateOf(Call::SetTerminal, fd);
  if (fate.error == kIgnored) return 0;
  if (fate.error != 0) {
    errno = fate.error;
    return -1;
  }
  return AfterCall(tcsetattr(fd, when, settings), fate);
}

}  // namespace lexdrill::platform
