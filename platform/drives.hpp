#pragma once
// Drives A to D as folders: <home>/X unless mapped elsewhere. Record access with POSIX calls,
// every write made durable with fsync; failures raised as RunError with their numbers.

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_handle.hpp"
#include "platform/folder_lock.hpp"
#include "shared/platform.hpp"

namespace qvlox {

class FolderDrives : public Drives {
 public:
  explicit FolderDrives(std::filesystem::path home);
  // From now on the drives are only read, as the report program reads them: no folder or
  // file is ever created (a missing one reads as empty) and every write is refused.
  void only_read() { read_only_ = true; }
  // Maps a drive to a folder that must exist (a missing one is a drive not ready, error 71).
  void map(char drive, std::filesystem::path folder);
  // The drive's folder as named, nothing checked or created.
  std::filesystem::path named_folder(char drive) const;
  // The drive's folder, created when it is the default one under home, missing, and the
  // drive holds no log yet.
  std::filesystem::path folder(char drive);

  std::string read_record(char drive, std::string_view file, int length, int number) override;
  std::string read_records(char drive, std::string_view file, int length, int first,
                           int count) override;
  std::string read_stored_records(char drive, std::string_view file, int length, int first,
                                  int count) override;
  void read_records_in_pieces(char drive, std::string_view file, int length, int first, int count,
                              int piece,
                              const std::function<void(std::string_view)>& take) override;
  void write_record(char drive, std::string_view file, int length, int number,
                    std::string_view bytes) override;
  void add_record(char drive, std::string_view file, int length, int number,
                  std::string_view bytes) override;
  std::vector<std::string> list_files(char drive) override;
  std::string move_aside(char drive, const std::vector<std::string>& files,
                         std::string_view folder) override;
  int cut_torn_tail(char drive, std::string_view file, int length) override;
  DriveClaim claim(char drive) override;
  void hold_log(char drive, std::string_view setup_file,
                std::span<const std::string_view> log_files) override;

 protected:
  // The system calls a test drive can make fail as a real disk would. `open_file` is open(2)
  // (mode 0644 when creating); `sync_folder` makes a folder's entries durable.
  virtual int open_file(const std::filesystem::path& path, int flags);
  virtual void sync_folder(const std::filesystem::path& folder);
  // pread(2) until `length` bytes are in or the file ends: the count read, or -1 with errno.
  virtual ssize_t read_file(int fd, char* into, std::size_t length, off_t offset);
  // rename(2) of a file that move_aside moves, or puts back: 0, or -1 with errno.
  virtual int rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

  // The note of a move_aside under way, in the drive's folder: the folder the files go into
  // and their names. It is written (as kMoveNoteWritten, then renamed) and synced before
  // anything moves, and removed once all is moved and synced.
  static constexpr std::string_view kMoveNote = ".QVLOX-MOVE";
  static constexpr std::string_view kMoveNoteWritten = ".QVLOX-MOVE.new";

 private:
  // Opens a data file for `access`, creating it when missing and `may_create`; `created`
  // tells whether it was. -1 with errno set on failure.
  int open_data_file(const std::filesystem::path& path, int access, bool may_create, bool& created);
  // A data file opened for reading records, as every read opens it; no handle when it is
  // missing on drives only read (it reads as zero bytes).
  FileHandle open_for_reading(char drive, const std::filesystem::path& folder,
                              const std::filesystem::path& file_path);
  // Reads all of `bytes` at `offset`, zero bytes past the end; the errno of the failure, or 0.
  int read_at(int fd, std::string& bytes, off_t offset);
  void write(char drive, std::string_view file, int length, int number, std::string_view bytes,
             bool following);
  // For a drive that holds a log: the setup file is there and, for a `following` record,
  // so are the records before it; else error 71.
  void check_held_log(char drive, const std::filesystem::path& folder, std::string_view file,
                      int length, int number, bool following);
  // Before anything is written: the folder at the drive's path is the one claimed. One that
  // came back as a new folder is claimed again (DriveInUse when another program holds it),
  // and for a drive that holds a log it must hold the log's files as this program knows them
  // (error 71 when they differ).
  void keep_claim(char drive, const std::filesystem::path& folder);
  // What a held file is known by: its size and a hash of each block of its bytes. A log of
  // 4000 contacts is known by some 80 bytes rather than by a copy of its 348,000, and a write
  // hashes again only the blocks from the one it wrote into.
  struct FileDigest {
    static constexpr std::int64_t kBlockSize = std::int64_t{1} << 16;
    std::int64_t size = -1;  // -1: the file could not be read
    std::vector<std::uint64_t> block_hashes;
    friend bool operator==(const FileDigest&, const FileDigest&) = default;
  };
  // The digest of an open file: `known`'s blocks before the one holding byte `changed_from`
  // are kept, the rest are read and hashed again. A size of -1 when a read fails (errno set).
  static FileDigest digest_of(int fd, FileDigest known, std::int64_t changed_from);
  // The same from the file's start.
  static FileDigest digest_of(int fd);
  // The digest of a data file, or no value when it is not there.
  std::optional<FileDigest> read_file_digest(const std::filesystem::path& path);

  // A log held on a drive: its setup file's name, and its files as this program last read or
  // wrote them (no value for a file that is not there).
  struct HeldLog {
    std::string setup_file;
    std::map<std::string, std::optional<FileDigest>, std::less<>> files;
  };
  void refuse_if_only_read() const;
  void write_move_note(const std::filesystem::path& path, const std::string& aside_name,
                       const std::vector<std::string>& names);
  void remove_move_note(const std::filesystem::path& path);
  // A move that a crash cut off, noted in the folder `path`: every file it moved goes back where it
  // was and the folder made for it goes, so that the drive holds its log as before the move.
  void undo_interrupted_move(const std::filesystem::path& path);
  // The held file `file` is now as the open file `fd` holds it after this program changed it
  // from byte `changed_from` on.
  void note_written(char drive, std::string_view file, int fd, std::int64_t changed_from);
  // A new contact's record holds none yet, unless this program added that very contact there
  // last; else error 71.
  void check_record_is_free(char drive, int fd, std::string_view file, int length, int number,
                            const std::filesystem::path& file_path);

  std::filesystem::path home_;
  bool read_only_ = false;
  std::array<std::optional<std::filesystem::path>, 4> mapped_{};
  std::array<std::optional<HeldLog>, 4> held_{};
  std::array<FolderLock, 4> locks_{};
  // The file and record number of the contact each drive was last given.
  std::array<std::optional<std::pair<std::string, int>>, 4> last_added_{};
};

// The error number for an errno value of a file operation.
int error_number_for_errno(int err);

}  // namespace qvlox
