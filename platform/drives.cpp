/*
 * Keeps fixed-length records in files under four folders, addressed by the drive letters A to D,
 * and turns system errors into RunError. A read or write resolves the letter to a folder, opens
 * the file there as a regular file and works at an offset counted from the record number. Per
 * drive the object holds a mapping, a lock, digests of the log's files and the last record added,
 * and writes consult these to notice a folder that was swapped underneath. A claim comes first: it
 * takes the lock and undoes a move that was cut off. Writes and moves are synced to disk step by
 * step, so that a crash leaves a state the next claim can repair.
 */
#include "platform/drives.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/file_handle.hpp"
#include "platform/read_up_to.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace fs = std::filesystem;
namespace {

// The index into the per-drive arrays: 'A' gives 0 and 'D' gives 3. Lower-case letters are refused
// like any other character, so callers pass the letter in upper case.
std::size_t drive_index(char drive) {
  if (drive < 'A' || drive > 'D') throw RunError(error_number::bad_file_name, "drive");
  return static_cast<std::size_t>(drive - 'A');
}

// Takes the errno by value, so a caller that makes further system calls before raising must save
// it first, as the cleanup paths below do.
[[noreturn]] void raise_errno(int err, const fs::path& path) {
  throw RunError(error_number_for_errno(err), path.string() + ": " + std::strerror(err));
}

[[noreturn]] void throw_not_a_data_file(const fs::path& path) {
  throw RunError(error_number::path_access_error, path.string() + ": not a data file");
}

// Record numbers start at 1: with 128-byte records, record 1 lies at 0 and record 3 at 256. Both
// factors are widened before multiplying, so a large file does not overflow int.
off_t record_offset(int length, int number) {
  return static_cast<off_t>(number - 1) * static_cast<off_t>(length);
}

// A name with a leading dot: a replication's own entry (Syncthing's .stfolder marker, its
// temporary files, .stversions), which the log neither lists nor moves.
bool hidden_entry(std::string_view name) {
  return name.starts_with('.');
}

// The length of an open file, or -1.
off_t file_length(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 ? status.st_size : -1;
}

// Writes all of `bytes` at `offset`; the errno of the failure, or 0.
int write_at(int fd, std::string_view bytes, off_t offset) {
  // One pwrite may take only part of the bytes or be interrupted by a signal; the loop goes on
  // with what is left at the offset moved along by what was put.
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
  // A negative length means the size before the write was not known, and then nothing is cut. With
  // 256 bytes before and 296 after a failed write, the file goes back to 256. Bytes overwritten
  // inside the old length are not restored.
  if (length_before < 0 || file_length(fd) <= length_before) return;
  if (::ftruncate(fd, length_before) == 0) ::fsync(fd);
}

}  // namespace

// A missing file or folder counts as a drive that is not ready. Any errno without a case of its
// own is reported as a path access error.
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

void FolderDrives::refuse_if_only_read() const {
  if (read_only_) throw RunError(error_number::permission_denied, "the drives are only read here");
}

void FolderDrives::map(char drive, fs::path folder) {
  mapped_[drive_index(drive)] = std::move(folder);
}

// The mapped folder if there is one, else a folder in home_ named by the letter, such as home_/B
// for drive B. Nothing here checks that it exists.
fs::path FolderDrives::named_folder(char drive) const {
  const auto& mapped = mapped_[drive_index(drive)];
  return mapped ? *mapped : home_ / std::string(1, drive);
}

// Makes a missing folder only for a drive that is neither mapped nor holding a log. For those two,
// a missing folder means something like an unmounted disk, and an empty one made in its place
// would pass for the real one.
fs::path FolderDrives::folder(char drive) {
  fs::path folder_path = named_folder(drive);
  std::error_code ec;
  if (fs::is_directory(folder_path, ec)) return folder_path;
  const std::size_t index = drive_index(drive);
  if (mapped_[index] || held_[index]) {
    throw RunError(error_number::disk_not_ready, folder_path.string() + ": no such folder");
  }
  if (read_only_) return folder_path;  // not made: its files read as empty
  const bool created = fs::create_directories(folder_path, ec);
  if (ec) raise_errno(ec.value(), folder_path);
  // The new folder's entry lives in its parent, so it is the parent that must be synced for the
  // folder to outlast a crash.
  if (created) sync_folder(folder_path.parent_path());
  return folder_path;
}

// The mode 0644 matters only when the flags include O_CREAT, and the process's umask narrows it
// further.
int FolderDrives::open_file(const fs::path& file_path, int flags) {
  return ::open(file_path.c_str(), flags, 0644);
}

// Makes entries created, renamed or removed in the folder durable, which syncing a file itself
// does not promise. It is a best effort: a folder that cannot be opened or synced raises nothing.
void FolderDrives::sync_folder(const fs::path& folder_path) {
  FileHandle dir(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

// Returns a descriptor the caller owns, or a negative value with errno set. `created` is true only
// when this call made the file, and tells the caller to sync the folder. Anything but a regular
// file throws.
int FolderDrives::open_data_file(const fs::path& file_path, int access, bool may_create,
                                 bool& created) {
  created = false;
  // Without blocking: a FIFO or a device in a data file's place must not hold the program in
  // open(); it is refused below, once it is open, so that what is checked is what was opened.
  const int flags = access | O_CLOEXEC | O_NONBLOCK;
  struct stat named {};
  // What is plainly not a regular file is refused before it is opened at all. A failing stat is no
  // verdict: the file may be missing and still to be created, so the open decides.
  if (::stat(file_path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    throw_not_a_data_file(file_path);
  }
  for (;;) {
    int fd = open_file(file_path, flags);
    if (fd < 0 && errno == ENOENT && may_create) {
      fd = open_file(file_path, flags | O_CREAT | O_EXCL);
      created = fd >= 0;
      // Created by someone else in between: open it as it is.
      if (fd < 0 && errno == EEXIST) continue;
    }
    if (fd < 0) return fd;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      throw_not_a_data_file(file_path);
    }
    return fd;
  }
}

// Run before a write to a drive that holds a log. The setup file must still be there, as a sign
// that the folder is the log's own. For an added record the ones before it must be there too: with
// 128-byte records, record 5 needs a file of at least 512 bytes, else the write would leave a gap.
void FolderDrives::check_held_log(char drive, const fs::path& folder_path, std::string_view file,
                                  int length, int number, bool following) {
  struct stat status {};
  const fs::path setup_path = folder_path / held_[drive_index(drive)]->setup_file;
  if (::stat(setup_path.c_str(), &status) != 0) raise_errno(errno, setup_path);
  if (!following || number <= 1) return;
  const fs::path file_path = folder_path / std::string(file);
  if (::stat(file_path.c_str(), &status) != 0) raise_errno(errno, file_path);
  if (status.st_size < record_offset(length, number)) {
    const int before = number - 1;
    throw RunError(error_number::disk_not_ready, file_path.string() + ": holds fewer than the " +
                                                     std::to_string(before) +
                                                     (before == 1 ? " record" : " records") +
                                                     " before record " + std::to_string(number));
  }
}

// Remembers the log's files by digest, a missing one as having none. The digests are all read
// before held_ is set, so a read that throws leaves the drive's earlier state. From then on the
// drive's folder and files are no longer created when missing, except a file started by writing
// its record 1.
void FolderDrives::hold_log(char drive, std::string_view setup_file,
                            std::span<const std::string_view> log_files) {
  const fs::path folder_path = folder(drive);
  HeldLog held{std::string(setup_file), {}};
  for (std::string_view name : log_files) {
    held.files.emplace(std::string(name), read_file_digest(folder_path / std::string(name)));
  }
  held_[drive_index(drive)] = std::move(held);
}

// Brings a digest up to date by hashing again only from the block in which the change begins. With
// a block size of B, a known size of 4B and a change at 2.5B, two hashes are kept and reading
// resumes at 2B. It must run on a descriptor open for reading. A failed read gives a default
// digest, whose negative size marks it as unusable.
FolderDrives::FileDigest FolderDrives::digest_of(int fd, FileDigest known,
                                                 std::int64_t changed_from) {
  // Only whole blocks before the change are kept: a short last block may have grown.
  FileDigest digest = std::move(known);
  // The change may begin beyond the known size, or the known digest may be an unusable one with a
  // negative size; the bounds give a start within what was hashed, or 0.
  const std::int64_t unchanged = std::max<std::int64_t>(0, std::min(changed_from, digest.size));
  const auto kept_blocks = static_cast<std::size_t>(unchanged / FileDigest::kBlockSize);
  digest.block_hashes.resize(std::min(digest.block_hashes.size(), kept_blocks));
  digest.size = static_cast<std::int64_t>(digest.block_hashes.size()) * FileDigest::kBlockSize;
  std::vector<char> block(static_cast<std::size_t>(FileDigest::kBlockSize));
  for (;;) {
    const ssize_t got = read_up_to(fd, block.data(), block.size(), static_cast<off_t>(digest.size));
    if (got < 0) return FileDigest{};
    if (got == 0) return digest;
    digest.block_hashes.push_back(std::hash<std::string_view>{}(
        std::string_view(block.data(), static_cast<std::size_t>(got))));
    digest.size += got;
  }
}

FolderDrives::FileDigest FolderDrives::digest_of(int fd) {
  return digest_of(fd, FileDigest{}, 0);
}

// Nothing for a missing file, which is a valid state to compare with; any other failure throws, so
// an unreadable file is not mistaken for a missing one.
std::optional<FolderDrives::FileDigest> FolderDrives::read_file_digest(const fs::path& file_path) {
  bool created = false;
  FileHandle handle(open_data_file(file_path, O_RDONLY, false, created));
  if (handle.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    raise_errno(errno, file_path);
  }
  const FileDigest digest = digest_of(handle.get());
  if (digest.size < 0) raise_errno(errno, file_path);
  return digest;
}

// Notices that the path now leads to a folder other than the locked one, as after a disk was
// unmounted and mounted again. The folder found is accepted only if it can be locked and every
// file of the held log has the digest last noted, a missing file matching only one that was
// missing then. Without a lock on the drive nothing is checked.
void FolderDrives::keep_claim(char drive, const fs::path& folder_path) {
  FolderLock& lock = locks_[drive_index(drive)];
  if (!lock.held() || lock.holds(folder_path)) return;
  FolderLock renewed;
  if (!renewed.try_lock(folder_path)) {
    throw DriveInUse(drive, folder_lock_holder(folder_path),
                     folder_path.string() + ": came back as a new folder that another log holds");
  }
  if (const auto& held = held_[drive_index(drive)]) {
    for (const auto& [name, known] : held->files) {
      if (read_file_digest(folder_path / name) != known) {
        throw RunError(error_number::disk_not_ready, folder_path.string() +
                                                         ": came back as a new folder whose " +
                                                         name + " differs from the log's");
      }
    }
  }
  // The new lock takes the old one's place only after every check has passed. A throw above leaves
  // the old lock, so the next write runs the same checks again.
  lock = std::move(renewed);
}

// Keeps the held digest in step with the program's own writes; without it keep_claim would take
// the log's own later records for a foreign change. Files not named in hold_log are passed over.
// One that was missing then has no digest to build on and is hashed whole.
void FolderDrives::note_written(char drive, std::string_view file, int fd,
                                std::int64_t changed_from) {
  auto& held = held_[drive_index(drive)];
  if (!held) return;
  const auto known = held->files.find(file);
  if (known == held->files.end()) return;
  // A file that cannot be read back now is one no folder that comes back matches.
  known->second =
      known->second ? digest_of(fd, std::move(*known->second), changed_from) : digest_of(fd);
}

std::string FolderDrives::read_record(char drive, std::string_view file, int length, int number) {
  return read_records(drive, file, length, number, 1);
}

// Gives an open handle or throws, with one exception: on drives that are only read, a missing file
// gives an empty handle, which the callers must test for and treat as an empty file.
FileHandle FolderDrives::open_for_reading(char drive, const fs::path& folder_path,
                                          const fs::path& file_path) {
  // A missing file is created empty, unless the drive holds a log: there it has gone. On a
  // write-protected drive the creation fails, and that is the error to report.
  bool created = false;
  FileHandle handle(
      open_data_file(file_path, O_RDONLY, !held_[drive_index(drive)] && !read_only_, created));
  if (handle.get() < 0 && errno == ENOENT && read_only_) return handle;
  if (handle.get() < 0) raise_errno(errno, file_path);
  if (created) sync_folder(folder_path);
  return handle;
}

ssize_t FolderDrives::read_file(int fd, char* into, std::size_t length, off_t offset) {
  return read_up_to(fd, into, length, offset);
}

// Fills what lies past the end of the file with NULs instead of failing. With 128-byte records in
// a file of 300 bytes, record 3 is its last 44 bytes and 84 NULs.
int FolderDrives::read_at(int fd, std::string& bytes, off_t offset) {
  const ssize_t done = read_file(fd, bytes.data(), bytes.size(), offset);
  if (done < 0) return errno;
  std::fill(bytes.begin() + done, bytes.end(), '\0');
  return 0;
}

// The result is always length times count bytes, with NULs for whatever the file does not hold, so
// callers can cut it into records without checking its size.
std::string FolderDrives::read_records(char drive, std::string_view file, int length, int first,
                                       int count) {
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  const FileHandle handle = open_for_reading(drive, folder_path, file_path);
  std::string records(static_cast<std::size_t>(length) * static_cast<std::size_t>(count), '\0');
  if (handle.get() < 0) return records;
  const int err = read_at(handle.get(), records, record_offset(length, first));
  if (err != 0) raise_errno(err, file_path);
  return records;
}

// Unlike read_records, gives only the bytes the file really has. With 300 bytes on disk and
// 128-byte records, asking for four from record 2 gives 172 bytes, one record and a part of the
// next. The result is empty past the end.
std::string FolderDrives::read_stored_records(char drive, std::string_view file, int length,
                                              int first, int count) {
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  const FileHandle handle = open_for_reading(drive, folder_path, file_path);
  if (handle.get() < 0) return {};
  std::string records(static_cast<std::size_t>(length) * static_cast<std::size_t>(count), '\0');
  const ssize_t done =
      read_file(handle.get(), records.data(), records.size(), record_offset(length, first));
  if (done < 0) raise_errno(errno, file_path);
  records.resize(static_cast<std::size_t>(done));
  return records;
}

// Reads through one open handle with a single buffer, so memory stays at one piece. Ten records in
// pieces of four reach `take` as 4, 4 and 2. The view handed over is valid only during that call,
// as the next piece reuses the buffer.
void FolderDrives::read_records_in_pieces(char drive, std::string_view file, int length, int first,
                                          int count, int piece,
                                          const std::function<void(std::string_view)>& take) {
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  const FileHandle handle = open_for_reading(drive, folder_path, file_path);
  // A piece of 0 or less would keep the loop below from ever advancing.
  piece = std::max(piece, 1);
  std::string records;
  for (int done = 0; done < count; done += piece) {
    const int records_now = std::min(piece, count - done);
    records.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(records_now), '\0');
    if (handle.get() >= 0) {
      const int err = read_at(handle.get(), records, record_offset(length, first + done));
      if (err != 0) raise_errno(err, file_path);
    }
    take(records);
  }
}

void FolderDrives::write_record(char drive, std::string_view file, int length, int number,
                                std::string_view bytes) {
  write(drive, file, length, number, bytes, false);
}

// Adds a record after the existing ones: unlike write_record, it refuses a place that already
// holds another contact and, on a drive holding a log, a file that lacks the records before it.
void FolderDrives::add_record(char drive, std::string_view file, int length, int number,
                              std::string_view bytes) {
  write(drive, file, length, number, bytes, true);
}

void FolderDrives::write(char drive, std::string_view file, int length, int number,
                         std::string_view bytes, bool following) {
  refuse_if_only_read();
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  // Comes before any file is opened, so that nothing is written into a folder that has taken the
  // place of the claimed one.
  keep_claim(drive, folder_path);
  const bool held = held_[drive_index(drive)].has_value();
  if (held) check_held_log(drive, folder_path, file, length, number, following);
  // On a drive that holds a log a data file is started only with its first record.
  bool created = false;
  FileHandle handle(open_data_file(file_path, O_RDWR, !held || number == 1, created));
  if (handle.get() < 0) raise_errno(errno, file_path);
  if (created) sync_folder(folder_path);
  const off_t offset = record_offset(length, number);
  if (following) check_record_is_free(drive, handle.get(), file, length, number, file_path);
  // Text longer than the record is cut and shorter text is padded with spaces: "AB" in an 8-byte
  // record gets six. The write therefore covers exactly one record and never reaches into the
  // next.
  std::string record(bytes.substr(0, static_cast<std::size_t>(length)));
  record.resize(static_cast<std::size_t>(length), ' ');
  // Measured before writing, since cut_back needs the old length to drop a partly written record.
  const off_t length_before = file_length(handle.get());
  int err = write_at(handle.get(), record, offset);
  if (err == 0 && ::fsync(handle.get()) != 0) err = errno;
  if (err != 0) {
    cut_back(handle.get(), length_before);
    raise_errno(err, file_path);
  }
  // Needs the handle still open, as the changed blocks are read back through it. It runs only once
  // the record is written and synced, so a failed write does not alter the digest.
  note_written(drive, file, handle.get(), offset);
  if (following) last_added_[drive_index(drive)].emplace(std::string(file), number);
  if (handle.close() != 0) raise_errno(errno, file_path);
}

// Reads the place about to be written and refuses it if holds_contact finds a contact there. Only
// the latest addition per drive is remembered: after adding record 12 to a file, 12 may be added
// again, while 11 is refused if it holds a contact.
void FolderDrives::check_record_is_free(char drive, int fd, std::string_view file, int length,
                                        int number, const fs::path& file_path) {
  std::string on_disk(static_cast<std::size_t>(length), '\0');
  const int err = read_at(fd, on_disk, record_offset(length, number));
  if (err != 0) raise_errno(err, file_path);
  if (!holds_contact(on_disk)) return;
  // The contact this program added there itself may be written again (as it is printed); any
  // other contact stays as it is.
  const auto& last = last_added_[drive_index(drive)];
  if (last && last->first == file && last->second == number) return;
  throw RunError(
      error_number::disk_not_ready,
      file_path.string() + ": record " + std::to_string(number) + " already holds a contact");
}

std::vector<std::string> FolderDrives::list_files(char drive) {
  const fs::path path = folder(drive);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!hidden_entry(name)) names.push_back(std::move(name));
  }
  // An error in mid-listing also ends the loop, and is raised here so that a partial list is not
  // taken for the whole.
  if (ec) raise_errno(ec.value(), path);
  std::sort(names.begin(), names.end());
  return names;
}

// Moves the named files into a new subfolder and returns the name it got, or an empty string when
// there was nothing to move. Names that are hidden, missing or not regular files, symbolic links
// included, are skipped.
std::string FolderDrives::move_aside(char drive, const std::vector<std::string>& files,
                                     std::string_view folder_name) {
  refuse_if_only_read();
  const fs::path path = folder(drive);
  keep_claim(drive, path);
  // Undone before the files are looked up, so that those an earlier move left in its folder are
  // back and are moved too. It also clears the old note, which write_move_note would otherwise
  // replace.
  undo_interrupted_move(path);
  std::vector<std::string> moving;
  for (const std::string& name : files) {
    std::error_code ec;
    if (!hidden_entry(name) && fs::is_regular_file(fs::symlink_status(path / name, ec))) {
      moving.push_back(name);
    }
  }
  if (moving.empty()) return {};
  // A fresh folder: one that exists, an archive of an earlier log, is never written into. The
  // drive is claimed, so no other log takes the name in between.
  std::string aside_name(folder_name);
  std::error_code ec;
  // If "OLD" and "OLD-2" are taken, the name becomes "OLD-3". symlink_status does not follow
  // links, so even a link leading nowhere counts as taken.
  for (int suffix = 2; fs::exists(fs::symlink_status(path / aside_name, ec)); ++suffix) {
    aside_name = std::string(folder_name) + "-" + std::to_string(suffix);
  }
  // The note of the move is on disk before the folder is made and anything moved: a move that
  // never ended is undone at the next claim, so that no log is left split across folders.
  write_move_note(path, aside_name, moving);
  const fs::path aside = path / aside_name;
  if (::mkdir(aside.c_str(), 0755) != 0) {
    const int err = errno;
    undo_interrupted_move(path);
    raise_errno(err, aside);
  }
  sync_folder(path);
  for (const std::string& name : moving) {
    if (rename_file(path / name, aside / name) != 0) {
      // Saved because undoing the move makes system calls of its own, which may change errno.
      const int err = errno;
      undo_interrupted_move(path);
      raise_errno(err, path / name);
    }
  }
  // Both folders are synced while the note still exists. If the note went first, a crash could
  // leave the files split with nothing to say where they belong.
  sync_folder(aside);
  sync_folder(path);
  remove_move_note(path);
  return aside_name;
}

int FolderDrives::rename_file(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

// Written and synced under a temporary name and then renamed, so that under its final name the
// note is complete or absent. Moving A and B to OLD gives "OLD", "A" and "B", each followed by a
// NUL.
void FolderDrives::write_move_note(const fs::path& path, const std::string& aside_name,
                                   const std::vector<std::string>& names) {
  // The folder's name, then each file's, each ended by a NUL: no file name holds one.
  std::string note = aside_name + '\0';
  for (const std::string& name : names) note += name + '\0';
  const fs::path written = path / kMoveNoteWritten;
  FileHandle handle(open_file(written, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC));
  if (handle.get() < 0) raise_errno(errno, written);
  int err = write_at(handle.get(), note, 0);
  if (err == 0 && ::fsync(handle.get()) != 0) err = errno;
  if (err == 0 && handle.close() != 0) err = errno;
  if (err == 0 && ::rename(written.c_str(), (path / kMoveNote).c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(written.c_str());
    raise_errno(err, written);
  }
  sync_folder(path);
}

void FolderDrives::remove_move_note(const fs::path& path) {
  const fs::path note = path / kMoveNote;
  // A note already gone is no error, so undo_interrupted_move can end here whether or not a move
  // had been noted.
  if (::unlink(note.c_str()) != 0 && errno != ENOENT) raise_errno(errno, note);
  sync_folder(path);
}

// Puts the files named in the note back into the drive's folder, then removes the note. It can be
// run again after failing halfway: the note is still there, and files already back are skipped
// because they are no longer in the folder aside. Without a note it does nothing more than drop an
// unfinished one.
void FolderDrives::undo_interrupted_move(const fs::path& path) {
  ::unlink((path / kMoveNoteWritten).c_str());  // a note never finished: nothing was moved
  const fs::path note_path = path / kMoveNote;
  std::string note;
  {
    // O_NOFOLLOW makes the open fail if a symbolic link stands in the note's place, so the list of
    // names is not taken from elsewhere.
    FileHandle handle(::open(note_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (handle.get() < 0) {
      if (errno == ENOENT) return;
      raise_errno(errno, note_path);
    }
    char buffer[4096];
    for (;;) {
      const ssize_t got =
          read_up_to(handle.get(), buffer, sizeof buffer, static_cast<off_t>(note.size()));
      if (got < 0) raise_errno(errno, note_path);
      if (got == 0) break;
      note.append(buffer, static_cast<std::size_t>(got));
    }
  }
  std::vector<std::string> names;
  // Only names ended by a NUL are taken; bytes after the last NUL are dropped. The first name is
  // the folder's and the rest are the files', hence the loop from 1 below.
  for (std::size_t at = 0, end; (end = note.find('\0', at)) != std::string::npos; at = end + 1) {
    names.push_back(note.substr(at, end - at));
  }
  // Only plain names directly in the drive's folder are taken from the note.
  const auto plain = [](const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
  };
  if (!names.empty() && plain(names.front())) {
    const fs::path aside = path / names.front();
    for (std::size_t i = 1; i < names.size(); ++i) {
      if (!plain(names[i])) continue;
      std::error_code ec;
      // A file is put back only where nothing of its name is: nothing is ever written over.
      if (!fs::is_regular_file(fs::symlink_status(aside / names[i], ec)) ||
          fs::exists(fs::symlink_status(path / names[i], ec))) {
        continue;
      }
      if (rename_file(aside / names[i], path / names[i]) != 0) raise_errno(errno, path / names[i]);
    }
    // The files' return is made durable before remove_move_note takes away the only record of
    // where they were.
    sync_folder(path);
    // The folder made for the move goes again when nothing else is in it.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(aside, ec)) && fs::is_empty(aside, ec)) {
      fs::remove(aside, ec);
    }
  }
  remove_move_note(path);
}

// Cuts off an incomplete last record and returns how many bytes went. A file of 300 bytes with
// 128-byte records has 44 too many and is cut to 256. A missing file is not created and gives 0.
// `length` must not be zero, as it divides the size.
int FolderDrives::cut_torn_tail(char drive, std::string_view file, int length) {
  refuse_if_only_read();
  const fs::path folder_path = folder(drive);
  const fs::path file_path = folder_path / std::string(file);
  keep_claim(drive, folder_path);
  bool created = false;
  FileHandle handle(open_data_file(file_path, O_RDWR, false, created));
  if (handle.get() < 0) {
    if (errno == ENOENT) return 0;
    raise_errno(errno, file_path);
  }
  const off_t size = file_length(handle.get());
  if (size < 0) raise_errno(errno, file_path);
  const off_t torn = size % length;
  if (torn == 0) return 0;
  if (::ftruncate(handle.get(), size - torn) != 0 || ::fsync(handle.get()) != 0) {
    raise_errno(errno, file_path);
  }
  // The change begins at the new end, so the digest drops the blocks beyond it and hashes the now
  // shorter last block again.
  note_written(drive, file, handle.get(), size - torn);
  if (handle.close() != 0) raise_errno(errno, file_path);
  return static_cast<int>(torn);
}

// Takes the drive's lock, or returns a refused claim naming the holder. The undo runs only with
// the lock held, since a note found without it may belong to a move another log is still making.
DriveClaim FolderDrives::claim(char drive) {
  const fs::path path = folder(drive);
  if (locks_[drive_index(drive)].try_lock(path)) {
    // Before anything of the drive is read or written: a move cut off by a crash is undone.
    if (!read_only_) undo_interrupted_move(path);
    return DriveClaim{};
  }
  return DriveClaim{false, folder_lock_holder(path)};
}

}  // namespace qvlox
