/*
 * Locks a folder through flock on an open directory descriptor and finds which process has such a
 * lock. Folders are matched by device and inode, so a path that comes to name another folder no
 * longer counts as held. The stored descriptor is the lock: it changes only after a new lock has
 * been won.
 */
#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives.hpp"
#include "shared/run_error.hpp"

namespace qvlox {

bool FolderLock::holds(const std::filesystem::path& folder) const {
  struct stat held_status {};
  struct stat named_status {};
  // A folder that cannot be examined, such as one moved away, counts as not held.
  if (!held() || ::fstat(folder_.get(), &held_status) != 0) return false;
  if (::stat(folder.c_str(), &named_status) != 0) return false;
  return held_status.st_dev == named_status.st_dev && held_status.st_ino == named_status.st_ino;
}

bool FolderLock::try_lock(const std::filesystem::path& folder) {
  // A flock belongs to the open that took it, so opening the held folder again and locking that
  // would be refused by our own lock.
  if (holds(folder)) return true;
  // Close-on-exec: a printer command started later must not inherit, and so keep, the lock.
  FileHandle opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int fd = opened.get();
  if (fd < 0) {
    // Saved at once, since building the message could change errno.
    const int err = errno;
    throw RunError(error_number_for_errno(err), folder.string() + ": " + std::strerror(err));
  }
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int err = errno;
    // Returning closes only the new descriptor; a lock held before stays in folder_.
    if (err == EWOULDBLOCK) return false;
    throw RunError(error_number_for_errno(err), folder.string() + ": " + std::strerror(err));
  }
  // The move closes the descriptor held before, which gives up the old folder's lock only now.
  folder_ = std::move(opened);
  return true;
}

long folder_lock_holder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return 0;
  // Lines read "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1234 0 EOF"; blocked waiters carry "->".
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string word;
    std::vector<std::string> words;
    while (fields >> word) {
      // Dropping the arrow keeps a waiter's fields in the same positions as a holder's.
      if (word != "->") words.push_back(word);
    }
    // number, kind, mode, access, pid, where
    if (words.size() >= 6 && words[1] == "FLOCK" && words[5] == wanted) {
      return std::strtol(words[4].c_str(), nullptr, 10);
    }
  }
  return 0;
}

}  // namespace qvlox
