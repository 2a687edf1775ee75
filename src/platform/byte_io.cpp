#include "platform/byte_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/system_calls.h"
#include "platform/wait_wake.h"

namespace lexdrill::platform {
namespace {

// A signal handler's write waits at most this often, this long each time, for a terminal that
// takes nothing.
constexpr int kSignalWriteWaits = 4;
constexpr int kSignalWriteWaitMs = 100;

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

}  // namespace

// A run of one byte is one request: the byte is lost, as on a full device, when it fails.
int WriteByte(int fd, std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  return WriteAll(fd, std::string_view(&c, 1));
}

ByteRead ReadByte(int fd, bool mayWait) {
  for (;;) {
    // A descriptor that cannot be waited on is read all the same: the read says what is wrong.
    if (mayWait && WaitForInput(fd, -1) == WaitEnd::Woken) return {ReadOutcome::Interrupted, 0};
    std::uint8_t byte = 0;
    const ssize_t got = SystemRead(fd, &byte, 1);
    if (got == 1) return {ReadOutcome::Byte, byte};
    if (got == 0) return {ReadOutcome::End, 0};
    const int error = errno;
    if (error == EINTR) return {ReadOutcome::Interrupted, 0};
    // Left non-blocking by whoever started us, and its bytes taken by another reader: waited
    // for again.
    if (error == EAGAIN) {
      mayWait = true;
      continue;
    }
    return {ReadOutcome::Failed, 0, error};
  }
}

ReadSome ReadWaiting(int fd, std::span<std::uint8_t> buffer,
                     std::optional<std::chrono::milliseconds> timeout) {
  const int waitMs = !timeout ? -1 : timeout->count() < 0 ? 0 : static_cast<int>(timeout->count());
  const WaitEnd end = WaitForInput(fd, waitMs);
  if (end == WaitEnd::TimedOut || end == WaitEnd::Woken) return {ReadSomeOutcome::Nothing};
  const ssize_t got = SystemRead(fd, buffer.data(), buffer.size());
  if (got > 0) return {ReadSomeOutcome::Got, static_cast<std::size_t>(got)};
  if (got == 0) return {end == WaitEnd::Ready ? ReadSomeOutcome::Nothing : ReadSomeOutcome::Gone};
  if (errno == EINTR || errno == EAGAIN) return {ReadSomeOutcome::Nothing};
  return {ReadSomeOutcome::Gone};
}

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::size_t ReadBeforeFromSignal(int fd, std::span<std::uint8_t> buffer, std::int64_t deadline) {
  for (;;) {
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (left <= 0) return 0;
    pollfd ready{fd, POLLIN, 0};
    const int waitMs =
        static_cast<int>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
    const int polled = SystemPoll(&ready, 1, waitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return 0;
    const ssize_t got = SystemRead(fd, buffer.data(), buffer.size());
    if (got > 0) return static_cast<std::size_t>(got);
    const bool hungUp = (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (got < 0 ? errno != EINTR && errno != EAGAIN : hungUp) return 0;
  }
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = SystemWrite(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // Nothing written and no error given: no device does that; count it as the device's
    // fault all the same.
    if (written == 0) return EIO;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN) return error;
    // A terminal left non-blocking that takes nothing now: the rest goes when it takes bytes
    // again, however long that is, so that no frame is ever cut short.
    pollfd wait{fd, POLLOUT, 0};
    if (poll(&wait, 1, -1) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

void WriteFromSignal(int fd, const char* bytes, std::size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (int waits = 0; length > 0;) {
    const ssize_t written = SystemWrite(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN && waits++ < kSignalWriteWaits) {
      pollfd wait{fd, POLLOUT, 0};
      if (poll(&wait, 1, kSignalWriteWaitMs) > 0) continue;
    }
    break;  // the rest is given up
  }
  if ((flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags);
}

bool IsTerminal(int fd) {
  return isatty(fd) == 1;
}

bool IsRegularFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace lexdrill::platform
