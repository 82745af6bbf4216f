#include "output/output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace qvlox {
namespace fs = std::filesystem;
namespace {

// What the temporary file's name adds to the output's: ".NAME.qvlox-XXXXXX".
constexpr std::string_view kTemporaryMark = ".qvlox-";
constexpr std::string_view kTemporaryPattern = "XXXXXX";
// An output written in place that takes no byte for this long is given up.
constexpr std::chrono::seconds kStallLimit{10};
// Symbolic links followed to an output before it is taken for a loop.
constexpr int kMaxLinks = 40;

int open_flags() {
  return O_CLOEXEC | O_NOCTTY;
}

std::string temporary_prefix(const fs::path& target) {
  return "." + target.filename().string() + std::string(kTemporaryMark);
}

// Removes the temporary files of `target` whose writer is gone: a live writer holds the lock of
// its file, so a file whose lock can be had belongs to a run that ended before its rename.
void remove_stale_temporaries(const fs::path& folder, const fs::path& target) {
  const std::string prefix = temporary_prefix(target);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* listing = ::fdopendir(dir);
  if (listing == nullptr) {
    ::close(dir);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.size() != prefix.size() + kTemporaryPattern.size() || !name.starts_with(prefix)) {
      continue;
    }
    const int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlinkat(dir, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(listing);
}

void sync_folder(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

fs::path folder_of(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

}  // namespace

int write_permission(const std::string& path, const struct stat& info) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return 0;
}

fs::path end_of_links(fs::path path, int& err) {
  for (int followed = 0; followed < kMaxLinks; ++followed) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) {
      err = errno;
      return path;
    }
    link.resize(static_cast<std::size_t>(n));
    const fs::path next(link);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  err = ELOOP;
  return path;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path == "-") {
    standard_output_ = true;
    in_place_ = true;
    fd_ = STDOUT_FILENO;
    return;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    // A device or a FIFO: written as it is. Opened without blocking, so that a FIFO without a
    // reader is an error at once rather than a wait.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | open_flags());
    if (fd_ < 0) fail(errno);
    in_place_ = true;
    return;
  }

  int err = 0;
  mode_t mode = 0;
  if (::stat(path.c_str(), &info) == 0) {
    // A regular file, through any links: it is replaced where it is, with its permissions.
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) fail(errno);
    target_ = real;
    ::free(real);
    if (const int refused = write_permission(target_, info)) fail(refused);
    mode = info.st_mode & 07777;
  } else {
    target_ = end_of_links(path, err).string();
    if (err != 0) fail(err);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  const fs::path target(target_);
  const fs::path folder = folder_of(target);
  remove_stale_temporaries(folder, target);
  for (;;) {
    std::string name =
        (folder / (temporary_prefix(target) + std::string(kTemporaryPattern))).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
      err = errno;
      if (err != ENOENT) fail(err);
      // The folder it goes into is missing: named, and the link's end when a link led there.
      const std::string link = target_ == path_ ? "" : "it is a link to " + target_ + ", and ";
      throw OutputError(
          "cannot write " + path_ + ": " + link + "the folder " + folder.string() + " is not there",
          err);
    }
    temporary_ = name;
    // Locked while this writer lives. A run that removed the file between its making and the
    // lock leaves it without a name: then another is made.
    struct stat held {};
    if (::flock(fd_, LOCK_EX) != 0 || ::fstat(fd_, &held) != 0) {
      err = errno;
      ::unlink(temporary_.c_str());
      temporary_.clear();
      ::close(fd_);
      fd_ = -1;
      fail(err);
    }
    if (held.st_nlink > 0) break;
    ::close(fd_);
    fd_ = -1;
    temporary_.clear();
  }
  // mkostemp makes the file private; it gets the mode of the file it replaces, or of a new file.
  if (::fchmod(fd_, mode) != 0) {
    err = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    fail(err);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && !standard_output_) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

int OutputFile::write(std::string_view bytes) {
  auto last_progress = std::chrono::steady_clock::now();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      last_progress = std::chrono::steady_clock::now();
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // A device or FIFO that is full: wait for room, up to the stall limit.
    const auto waited = std::chrono::steady_clock::now() - last_progress;
    if (waited >= kStallLimit) return ETIMEDOUT;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kStallLimit - waited);
    pollfd ready{fd_, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

void OutputFile::commit() {
  if (in_place_) return;
  if (::fsync(fd_) != 0) fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) fail(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  temporary_.clear();
  // The rename is durable once the folder is synced.
  sync_folder(folder_of(fs::path(target_)));
}

void OutputFile::fail(int error) const {
  const std::string where = standard_output_ ? std::string("standard output") : path_;
  throw OutputError("cannot write " + where + ": " + std::strerror(error), error);
}

void write_whole_file(const std::string& path, std::string_view bytes) {
  OutputFile file(path);
  if (const int err = file.write(bytes)) file.fail(err);
  file.commit();
}

}  // namespace qvlox
