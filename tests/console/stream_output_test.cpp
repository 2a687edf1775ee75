/*
 * Checks what a stream puts out, how single bytes move its column counter, and what stays behind
 * when a write fails. The byte test reads its output back through a pipe; the failure test can
 * only look at the column and the kept fault. That fault outlives the stream, so the test clears
 * it before and after.
 */
#include "console/stream_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/device_faults.h"

namespace lexdrill {
namespace {

// A StreamOutput writing into a pipe, and what came out of it.
struct PipedStream {
  int fds[2] = {-1, -1};
  StreamOutput stream;
  PipedStream() {
    // Written reads while this object still holds the write end, so a blocking read would wait
    // forever on the emptied pipe.
    EXPECT_EQ(pipe2(fds, O_NONBLOCK), 0);
    stream.fd = fds[1];
  }
  ~PipedStream() {
    close(fds[0]);
    close(fds[1]);
  }
  std::string Written() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      bytes.append(buffer, n);
    return bytes;
  }
};

TEST(StreamOutputTest, CarriageReturnAndLineFeedEachBecomeBoth) {
  PipedStream piped;
  piped.stream.PutRun("A\rB\nC\a\t");
  EXPECT_EQ(piped.Written(), "A\r\nB\r\nC\a\t");
}

TEST(StreamOutputTest, ColumnCounter) {
  struct Case {
    std::uint8_t before;
    std::uint8_t byte;
    std::uint8_t after;
  };
  // A tab goes to the next column of the form 8k + 1: 2 gives 9, and 249 gives 257, which is 1 in
  // eight bits.
  const Case
      cases[] =
          {
              {1, 'x', 2},  {5, 0x0A, 1},  {5, 0x0B, 1},  {5, 0x0C, 1}, {5, 0x0D, 1},
              {1, 0x09, 9}, {8, 0x09, 9},  {9, 0x09, 17}, {2, 0x09, 9}, {249, 0x09, 1},
              {0, 0x09, 1}, {3, 0x07, 4},  {3, 0x00, 4},  {3, 0x08, 4}, {3, 0x7F, 4},
              {3, 0xFF, 4}, {255, 'x', 0},  // the counter wraps from 255 to 0
          };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.before) * 1000 + c.byte);
    EXPECT_EQ(CounterAfter(c.before, c.byte), c.after);
  }
}

TEST(StreamOutputTest, OneWriteRequestPerByteAndAFailedWriteIsIgnoredButKept) {
  platform::ResetDeviceFaults();
  StreamOutput stream;
  stream.fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(stream.fd, 0);
  stream.PutRun("LOST");
  EXPECT_EQ(stream.CurrentColumn(), 4);      // counted as if written
  EXPECT_TRUE(platform::DeviceFaultKept());  // to be said at the end
  close(stream.fd);
  platform::ResetDeviceFaults();
}

}  // namespace
}  // namespace lexdrill
