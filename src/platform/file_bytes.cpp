#include "platform/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace lexdrill::platform {
namespace {

// One read into buffer, waiting out signals: the bytes read, 0 at the end, or -1 with errno.
ssize_t ReadOnce(int fd, char* buffer, std::size_t length) {
  for (;;) {
    const ssize_t got = read(fd, buffer, length);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads fd to its end into file, whose buffer has room for the capacity bytes the file had
// when looked at; it grows only when the file has become longer since.
int ReadToEnd(int fd, std::size_t capacity, FileBytes& file) {
  file.bytes = std::make_unique_for_overwrite<char[]>(capacity + 1);
  for (;;) {
    if (file.size < capacity) {
      const ssize_t got = ReadOnce(fd, file.bytes.get() + file.size, capacity - file.size);
      if (got < 0) return errno;
      if (got == 0) return 0;
      file.size += static_cast<std::size_t>(got);
      continue;
    }
    char more[4096];
    const ssize_t got = ReadOnce(fd, more, sizeof more);
    if (got < 0) return errno;
    if (got == 0) return 0;
    capacity = capacity * 2 + sizeof more;
    auto grown = std::make_unique_for_overwrite<char[]>(capacity + 1);
    std::memcpy(grown.get(), file.bytes.get(), file.size);
    std::memcpy(grown.get() + file.size, more, static_cast<std::size_t>(got));
    file.bytes = std::move(grown);
    file.size += static_cast<std::size_t>(got);
  }
}

}  // namespace

FileBytes ReadRegularFile(const char* path) {
  FileBytes file;
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    file.error = errno;
    return file;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    file.error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    file.error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    file.error = kNotRegularFile;
  } else {
    try {
      file.error = ReadToEnd(fd, static_cast<std::size_t>(status.st_size), file);
    } catch (const std::bad_alloc&) {
      file.error = ENOMEM;
    }
  }
  close(fd);
  if (file.error != 0) {
    file.bytes.reset();
    file.size = 0;
  }
  return file;
}

}  // namespace lexdrill::platform
