#pragma once
// Drives A to D as folders: <home>/X unless mapped elsewhere. Record access with POSIX calls,
// every write made durable with fsync; failures raised as RunError with their numbers.

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/folder_lock.hpp"
#include "shared/platform.hpp"

namespace qvlox {

class FolderDrives : public Drives {
 public:
  explicit FolderDrives(std::filesystem::path home);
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
  void write_record(char drive, std::string_view file, int length, int number,
                    std::string_view bytes) override;
  void add_record(char drive, std::string_view file, int length, int number,
                  std::string_view bytes) override;
  std::vector<std::string> list_files(char drive) override;
  int erase_files(char drive) override;
  void move_aside(char drive, const std::vector<std::string>& files,
                  std::string_view folder) override;
  DriveClaim claim(char drive) override;
  void hold_log(char drive, std::string_view setup_file) override;

 protected:
  // The system calls a test drive can make fail as a real disk would. `open_file` is open(2)
  // (mode 0644 when creating); `sync_folder` makes a folder's entries durable.
  virtual int open_file(const std::filesystem::path& path, int flags);
  virtual void sync_folder(const std::filesystem::path& folder);

 private:
  // Opens a data file for `access`, creating it when missing and `may_create`; `created`
  // tells whether it was. -1 with errno set on failure.
  int open_data_file(const std::filesystem::path& path, int access, bool may_create, bool& created);
  void write(char drive, std::string_view file, int length, int number, std::string_view bytes,
             bool following);
  // For a drive that holds a log: the setup file is there and, for a `following` record,
  // so are the records before it; else error 71.
  void check_held_log(char drive, const std::filesystem::path& folder, std::string_view file,
                      int length, int number, bool following);

  std::filesystem::path home_;
  std::array<std::optional<std::filesystem::path>, 4> mapped_{};
  std::array<std::optional<std::string>, 4> held_setup_file_{};
  std::array<FolderLock, 4> locks_{};
};

// The error number for an errno value of a file operation.
int error_number_for_errno(int err);

}  // namespace qvlox
