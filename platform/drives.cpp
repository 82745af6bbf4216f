#include "platform/drives.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shared/run_error.hpp"

namespace qvlox {
namespace fs = std::filesystem;
namespace {

std::size_t drive_index(char drive) {
  if (drive < 'A' || drive > 'D') throw RunError(error_number::bad_file_name, "drive");
  return static_cast<std::size_t>(drive - 'A');
}

[[noreturn]] void raise_errno(int err, const fs::path& path) {
  throw RunError(error_number_for_errno(err), path.string() + ": " + std::strerror(err));
}

// An open file descriptor, closed on every way out.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting a failure (a write error can surface here).
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

void sync_folder(const fs::path& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.get() >= 0) ::fsync(dir.get());
}

off_t record_offset(int length, int number) {
  return static_cast<off_t>(number - 1) * static_cast<off_t>(length);
}

}  // namespace

int error_number_for_errno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return error_number::disk_full;
    case EROFS:
    case EACCES:
    case EPERM:
      return error_number::permission_denied;
    case ENOENT:
    case ENOTDIR:
      return error_number::disk_not_ready;
    case EIO:
      return error_number::device_io_error;
    default:
      return error_number::path_access_error;
  }
}

FolderDrives::FolderDrives(fs::path home) : home_(std::move(home)) {}

void FolderDrives::map(char drive, fs::path folder) {
  mapped_[drive_index(drive)] = std::move(folder);
}

fs::path FolderDrives::folder(char drive) {
  const auto& mapped = mapped_[drive_index(drive)];
  if (mapped) {
    std::error_code ec;
    if (!fs::is_directory(*mapped, ec)) {
      throw RunError(error_number::disk_not_ready, mapped->string() + ": no such folder");
    }
    return *mapped;
  }
  fs::path path = home_ / std::string(1, drive);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) raise_errno(ec.value(), path);
  return path;
}

std::string FolderDrives::read_record(char drive, std::string_view file, int length, int number) {
  const fs::path path = folder(drive) / std::string(file);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // A write-protected drive still reads; a file missing there cannot be created, and
    // that is the error to report, not the missing file.
    const int refused = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) raise_errno(refused, path);
  }
  if (fd < 0) raise_errno(errno, path);
  FileHandle handle(fd);
  std::string record(static_cast<std::size_t>(length), '\0');
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t got = ::pread(handle.get(), record.data() + done, record.size() - done,
                                record_offset(length, number) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise_errno(errno, path);
    if (got == 0) break;  // past the end: the rest stays zero bytes
    done += static_cast<std::size_t>(got);
  }
  return record;
}

void FolderDrives::write_record(char drive, std::string_view file, int length, int number,
                                std::string_view bytes) {
  const fs::path folder_path = folder(drive);
  const fs::path path = folder_path / std::string(file);
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  FileHandle handle(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (handle.get() < 0) raise_errno(errno, path);
  std::string record(bytes.substr(0, static_cast<std::size_t>(length)));
  record.resize(static_cast<std::size_t>(length), ' ');
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t put = ::pwrite(handle.get(), record.data() + done, record.size() - done,
                                 record_offset(length, number) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) raise_errno(errno, path);
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(handle.get()) != 0) raise_errno(errno, path);
  if (handle.close() != 0) raise_errno(errno, path);
  if (!existed) sync_folder(folder_path);
}

std::vector<std::string> FolderDrives::list_files(char drive) {
  const fs::path path = folder(drive);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) raise_errno(ec.value(), path);
  std::sort(names.begin(), names.end());
  return names;
}

int FolderDrives::erase_files(char drive) {
  const fs::path path = folder(drive);
  int erased = 0;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code status_ec;
    if (!fs::is_regular_file(it->symlink_status(status_ec))) continue;
    std::error_code remove_ec;
    if (!fs::remove(it->path(), remove_ec)) raise_errno(remove_ec.value(), it->path());
    ++erased;
  }
  if (ec) raise_errno(ec.value(), path);
  sync_folder(path);
  return erased;
}

void FolderDrives::move_aside(char drive, const std::vector<std::string>& files,
                              std::string_view folder_name) {
  const fs::path path = folder(drive);
  const fs::path aside = path / std::string(folder_name);
  std::error_code ec;
  fs::create_directory(aside, ec);
  if (ec) raise_errno(ec.value(), aside);
  for (const std::string& name : files) {
    const fs::path from = path / name;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, aside / name, ec);
    if (ec) raise_errno(ec.value(), from);
  }
  sync_folder(aside);
  sync_folder(path);
}

DriveClaim FolderDrives::claim(char drive) {
  FolderLock& lock = locks_[drive_index(drive)];
  const fs::path path = folder(drive);
  if (lock.try_lock(path)) return DriveClaim{};
  return DriveClaim{false, folder_lock_holder(path)};
}

}  // namespace qvlox
