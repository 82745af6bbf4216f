#pragma once
// The one read loop of the data files: pread until the bytes asked for are in or the file ends.

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qvlox {

// Reads up to `length` bytes at `offset` of `fd` into `into`, again after an interrupted call,
// stopping where the file ends. The count of bytes read, or -1 with errno set.
inline ssize_t read_up_to(int fd, char* into, std::size_t length, off_t offset) {
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, into + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace qvlox
