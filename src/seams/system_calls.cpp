// Alone in its file: a test build links its own, which fails the calls a test chooses.
#include "platform/system_calls.h"

#include <unistd.h>

namespace lexdrill::platform {

ssize_t SystemRead(int fd, void* buffer, std::size_t count) {
  return read(fd, buffer, count);
}

ssize_t SystemWrite(int fd, const void* bytes, std::size_t count) {
  return write(fd, bytes, count);
}

int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  return poll(fds, count, timeoutMs);
}

int SystemSetTerminal(int fd, int when, const termios* settings) {
  return tcsetattr(fd, when, settings);
}

}  // namespace lexdrill::platform
