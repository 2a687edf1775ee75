// Keys typed at a pseudo-terminal's own side, for a test that then reads them: back once all of
// them wait for the reader (the terminal hands them on at once; the limit is generous).
#pragma once

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "support/pty_process.h"

namespace lexdrill::testing {

inline int BytesWaiting(int reader) {
  int waiting = 0;
  return ioctl(reader, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// False when they did not all come.
inline bool TypeAt(int master, int reader, std::string_view keys) {
  const int wanted = BytesWaiting(reader) + static_cast<int>(keys.size());
  if (!pty::WriteAll(master, keys)) return false;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (BytesWaiting(reader) < wanted && std::chrono::steady_clock::now() < limit)
    usleep(1000);
  return BytesWaiting(reader) == wanted;
}

}  // namespace lexdrill::testing
