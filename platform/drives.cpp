#include "platform/drives.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_handle.hpp"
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

off_t record_offset(int length, int number) {
  return static_cast<off_t>(number - 1) * static_cast<off_t>(length);
}

// The length of an open file, or -1.
off_t file_length(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// Writes all of `bytes` at `offset`; the errno of the failure, or 0.
int write_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<off_t>(put);
  }
  return 0;
}

// After a failed write: whatever the write added to the file goes again, so that no torn
// record is left at its end.
void cut_back(int fd, off_t length_before) {
  if (length_before < 0 || file_length(fd) <= length_before) return;
  if (::ftruncate(fd, length_before) == 0) ::fsync(fd);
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

fs::path FolderDrives::named_folder(char drive) const {
  const auto& mapped = mapped_[drive_index(drive)];
  return mapped ? *mapped : home_ / std::string(1, drive);
}

fs::path FolderDrives::folder(char drive) {
  fs::path folder_path = named_folder(drive);
  std::error_code ec;
  if (fs::is_directory(folder_path, ec)) return folder_path;
  const std::size_t index = drive_index(drive);
  if (mapped_[index] || held_setup_file_[index]) {
    throw RunError(error_number::disk_not_ready, folder_path.string() + ": no such folder");
  }
  const bool created = fs::create_directories(folder_path, ec);
  if (ec) raise_errno(ec.value(), folder_path);
  if (created) sync_folder(folder_path.parent_path());
  return folder_path;
}

int FolderDrives::open_file(const fs::path& file_path, int flags) {
  return ::open(file_path.c_str(), flags, 0644);
}

void FolderDrives::sync_folder(const fs::path& folder_path) {
  FileHandle dir(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

int FolderDrives::open_data_file(const fs::path& file_path, int access, bool may_create,
                                 bool& created) {
  created = false;
  for (;;) {
    int fd = open_file(file_path, access | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT || !may_create) return fd;
    fd = open_file(file_path, access | O_CLOEXEC | O_CREAT | O_EXCL);
    if (fd >= 0) {
      created = true;
      return fd;
    }
    if (errno != EEXIST) return fd;
    // Created by someone else in between: open it as it is.
  }
}

void FolderDrives::check_held_log(char drive, const fs::path& folder_path, std::string_view file,
                                  int length, int number, bool following) {
  struct stat status {};
  const fs::path setup_path = folder_path / *held_setup_file_[drive_index(drive)];
  if (::stat(setup_path.c_str(), &status) != 0) raise_errno(errno, setup_path);
  if (!following || number <= 1) return;
  const fs::path file_path = folder_path / std::string(file);
  if (::stat(file_path.c_str(), &status) != 0) raise_errno(errno, file_path);
  if (status.st_size < record_offset(length, number)) {
    throw RunError(error_number::disk_not_ready,
                   file_path.string() + ": holds fewer than the " + std::to_string(number - 1) +
                       " records before record " + std::to_string(number));
  }
}

void FolderDrives::hold_log(char drive, std::string_view setup_file) {
  held_setup_file_[drive_index(drive)] = std::string(setup_file);
}

std::string FolderDrives::read_record(char drive, std::string_view file, int length, int number) {
  return read_records(drive, file, length, number, 1);
}

std::string FolderDrives::read_records(char drive, std::string_view file, int length, int first,
                                       int count) {
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  // A missing file is created empty, unless the drive holds a log: there it has gone. On a
  // write-protected drive the creation fails, and that is the error to report.
  bool created = false;
  FileHandle handle(
      open_data_file(file_path, O_RDONLY, !held_setup_file_[drive_index(drive)], created));
  if (handle.get() < 0) raise_errno(errno, file_path);
  if (created) sync_folder(folder_path);
  std::string records(static_cast<std::size_t>(length) * static_cast<std::size_t>(count), '\0');
  std::size_t done = 0;
  while (done < records.size()) {
    const ssize_t got = ::pread(handle.get(), records.data() + done, records.size() - done,
                                record_offset(length, first) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) raise_errno(errno, file_path);
    if (got == 0) break;  // past the end: the rest stays zero bytes
    done += static_cast<std::size_t>(got);
  }
  return records;
}

void FolderDrives::write_record(char drive, std::string_view file, int length, int number,
                                std::string_view bytes) {
  write(drive, file, length, number, bytes, false);
}

void FolderDrives::add_record(char drive, std::string_view file, int length, int number,
                              std::string_view bytes) {
  write(drive, file, length, number, bytes, true);
}

void FolderDrives::write(char drive, std::string_view file, int length, int number,
                         std::string_view bytes, bool following) {
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  const bool held = held_setup_file_[drive_index(drive)].has_value();
  if (held) check_held_log(drive, folder_path, file, length, number, following);
  // On a drive that holds a log a data file is started only with its first record.
  bool created = false;
  FileHandle handle(open_data_file(file_path, O_WRONLY, !held || number == 1, created));
  if (handle.get() < 0) raise_errno(errno, file_path);
  if (created) sync_folder(folder_path);
  std::string record(bytes.substr(0, static_cast<std::size_t>(length)));
  record.resize(static_cast<std::size_t>(length), ' ');
  const off_t length_before = file_length(handle.get());
  int err = write_at(handle.get(), record, record_offset(length, number));
  if (err == 0 && ::fsync(handle.get()) != 0) err = errno;
  if (err != 0) {
    cut_back(handle.get(), length_before);
    raise_errno(err, file_path);
  }
  if (handle.close() != 0) raise_errno(errno, file_path);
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
