// Reads and writes on file descriptors: one byte per request on the standard streams, whole
// runs for terminal frames. Every read that may wait waits first in platform/wait_wake.h, so
// that a signal handler's wake ends it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lexdrill::platform {

enum class ReadOutcome : std::uint8_t { Byte, End, Interrupted, Failed };

struct ByteRead {
  ReadOutcome outcome;
  std::uint8_t byte;
  int error = 0;  // Failed: what the read failed with
};

// One write request of one byte: 0 when it was written, else the error the write failed with
// (a full disk, a closed pipe); the byte is lost then. A signal that cuts the write short, and
// a descriptor left non-blocking that takes nothing now, are waited out.
int WriteByte(int fd, std::uint8_t byte);

// One read request of one byte. The end of input gives End, a failed read Failed with its
// error; a signal that arrived while waiting gives Interrupted, for the caller to deal with and
// read again. A descriptor that never waits (a regular file) is read without a wait first.
ByteRead ReadByte(int fd, bool mayWait = true);

// What a read of whatever is waiting gave.
enum class ReadSomeOutcome : std::uint8_t { Got, Nothing, Gone };
struct ReadSome {
  ReadSomeOutcome outcome;
  std::size_t count = 0;  // bytes read, when Got
};

// Waits up to timeout (nothing: without a limit) for fd to have bytes, then reads as many as
// are there and fit into buffer. Nothing: the time ran out, a signal arrived, or the bytes the
// wait saw were gone when the read came (a terminal in raw mode reads what is there, and a
// signal handler may have taken them); Gone: the end of input, or an error.
ReadSome ReadWaiting(int fd, std::span<std::uint8_t> buffer,
                     std::optional<std::chrono::milliseconds> timeout);

// The monotonic clock in nanoseconds, for deadlines that a signal handler keeps too.
// Async-signal-safe.
std::int64_t MonotonicNanoseconds();

// From a signal handler: waits until deadline (MonotonicNanoseconds) for fd to have bytes, then
// reads what is there into buffer. The bytes read; 0 when the deadline came first, or the
// descriptor has nothing more to give. Async-signal-safe.
std::size_t ReadBeforeFromSignal(int fd, std::span<std::uint8_t> buffer, std::int64_t deadline);

// Writes all of bytes, in as few requests as the device takes: 0 when they were written, else
// the error it gave up on. A non-blocking descriptor that takes nothing is waited for, without
// a limit.
int WriteAll(int fd, std::string_view bytes);

// Writes bytes from a signal handler, never waiting long: the descriptor does not block while
// the bytes are written, and what a terminal has not taken after a short wait is given up.
// Async-signal-safe.
void WriteFromSignal(int fd, const char* bytes, std::size_t length);

bool IsTerminal(int fd);

// A regular file: a read of it never waits.
bool IsRegularFile(int fd);

}  // namespace lexdrill::platform
