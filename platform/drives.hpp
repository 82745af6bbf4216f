#pragma once
// Drives A to D as folders: <home>/X unless mapped elsewhere. Record access with POSIX calls,
// every write made durable with fsync; failures raised as RunError with their numbers.

#include <array>
#include <filesystem>
#include <optional>

#include "platform/folder_lock.hpp"
#include "shared/platform.hpp"

namespace qvlox {

class FolderDrives : public Drives {
 public:
  explicit FolderDrives(std::filesystem::path home);
  // Maps a drive to a folder that must exist (a missing one is a drive not ready, error 71).
  void map(char drive, std::filesystem::path folder);
  // The drive's folder, created when it is the default one under home and missing.
  std::filesystem::path folder(char drive);

  std::string read_record(char drive, std::string_view file, int length, int number) override;
  void write_record(char drive, std::string_view file, int length, int number,
                    std::string_view bytes) override;
  std::vector<std::string> list_files(char drive) override;
  int erase_files(char drive) override;
  void move_aside(char drive, const std::vector<std::string>& files,
                  std::string_view folder) override;
  DriveClaim claim(char drive) override;

 private:
  std::filesystem::path home_;
  std::array<std::optional<std::filesystem::path>, 4> mapped_{};
  std::array<FolderLock, 4> locks_{};
};

// The error number for an errno value of a file operation.
int error_number_for_errno(int err);

}  // namespace qvlox
