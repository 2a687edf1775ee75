#include "platform/byte_io.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_calls.h"
#include "platform/wait_wake.h"

namespace lexdrill::platform {
namespace {

// A signal handler's write waits at most this often, this long each time, for a terminal that
// takes nothing.
constexpr int kSignalWriteWaits = 4;
constexpr int kSignalWriteWaitMs = 100;

// One read request that a signal handler can end before it waits (wait_wake.h): ended so, it
// fails with EINTR, and no byte that it read is lost. A regular file's read waits for nothing,
// and is just the read.
ssize_t WakeableRead(int fd, void* buffer, std::size_t count) {
  ssize_t got = -1;
  int error = EINTR;
  if (BeginWait(fd)) {
    got = SystemRead(fd, buffer, count);
    error = errno;
  }
  if (EndWait() && got < 0 && error == EAGAIN) error = EINTR;
  errno = error;
  return got;
}

}  // namespace

// A run of one byte is one request: the byte is lost, as on a full device, when it fails.
int WriteByte(int fd, std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  return WriteAll(fd, std::string_view(&c, 1));
}

ByteRead ReadByte(int fd) {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t got = WakeableRead(fd, &byte, 1);
    if (got == 1) return {ReadOutcome::Byte, byte};
    if (got == 0) return {ReadOutcome::End, 0};
    const int error = errno;
    if (error == EINTR) return {ReadOutcome::Interrupted, 0};
    if (error == EAGAIN) {
      // A standard input left non-blocking by whoever started us: wait for it.
      pollfd wait{fd, POLLIN, 0};
      if (poll(&wait, 1, -1) < 0 && errno == EINTR) return {ReadOutcome::Interrupted, 0};
      continue;
    }
    return {ReadOutcome::Failed, 0, error};
  }
}

// Without a time limit the read itself waits: one request, where a poll and a read would be
// two. Only a descriptor left non-blocking (it answers EAGAIN at once) is waited for by poll.
ReadSome ReadWaiting(int fd, std::span<std::uint8_t> buffer,
                     std::optional<std::chrono::milliseconds> timeout) {
  pollfd ready{fd, POLLIN, 0};
  if (timeout) {
    const int waitMs = timeout->count() < 0 ? 0 : static_cast<int>(timeout->count());
    const int polled = poll(&ready, 1, waitMs);
    if (polled < 0) return {errno == EINTR ? ReadSomeOutcome::Nothing : ReadSomeOutcome::Gone};
    if (polled == 0) return {ReadSomeOutcome::Nothing};
  }
  for (;;) {
    const ssize_t got = timeout ? SystemRead(fd, buffer.data(), buffer.size())
                                : WakeableRead(fd, buffer.data(), buffer.size());
    if (got > 0) return {ReadSomeOutcome::Got, static_cast<std::size_t>(got)};
    if (got == 0) return {ReadSomeOutcome::Gone};
    if (errno == EINTR || (errno == EAGAIN && timeout)) return {ReadSomeOutcome::Nothing};
    if (errno != EAGAIN) return {ReadSomeOutcome::Gone};
    if (poll(&ready, 1, -1) < 0 && errno == EINTR) return {ReadSomeOutcome::Nothing};
  }
}

bool ByteReady(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0;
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
