// A file read whole, in one go: what a word list is read from.
#pragma once

#include <cstddef>
#include <memory>

namespace lexdrill::platform {

// The error of a file that is neither a regular file nor a directory (a FIFO, a device).
inline constexpr int kNotRegularFile = -1;

struct FileBytes {
  std::unique_ptr<char[]> bytes;  // size bytes, and room for one more after them
  std::size_t size = 0;
  int error = 0;  // the errno of what failed (EISDIR for a directory), or kNotRegularFile
};

// Opens path, checks through the opened descriptor that it is a regular file, and reads it to
// its end, once: a file that changes meanwhile is read as the reads found it. The open never
// waits (a FIFO without a writer is refused, not waited for).
FileBytes ReadRegularFile(const char* path);

}  // namespace lexdrill::platform
