// The system calls whose failures a test build chooses: the reads and writes of the byte I/O,
// the waits for input and the requests that set a terminal's settings. Declared here and defined in
// a seam of their own (src/seams/system_calls.cpp), each a direct call of the system's; a test
// build links one that fails the calls it is told to. All are async-signal-safe.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

namespace lexdrill::platform {

// read(2), write(2), poll(2) and tcsetattr(3), as the system has them.
ssize_t SystemRead(int fd, void* buffer, std::size_t count);
ssize_t SystemWrite(int fd, const void* bytes, std::size_t count);
int SystemPoll(pollfd* fds, nfds_t count, int timeoutMs);
int SystemSetTerminal(int fd, int when, const termios* settings);

}  // namespace lexdrill::platform
