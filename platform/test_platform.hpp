#pragma once
// A platform for tests: a settable clock, drives in a temporary folder, printer bytes captured.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// Captures the bytes; fails with error 25 while `failing` is set.
class CapturePrinter : public Printer {
 public:
  void send(std::string_view bytes) override;
  std::string bytes;
  bool failing = false;
};

// FolderDrives whose system calls fail as a real disk's would: while `refuse_writing` is an
// errno value, every open that would write or create a file fails with it (EROFS for a
// write-protected disk, EPERM for an immutable file). The folders synced are noted.
class TestFolderDrives : public FolderDrives {
 public:
  using FolderDrives::FolderDrives;
  int refuse_writing = 0;
  std::vector<std::filesystem::path> synced_folders;

 protected:
  int open_file(const std::filesystem::path& path, int flags) override;
  void sync_folder(const std::filesystem::path& folder) override;
};

// Drives over FolderDrives that can be made to fail: while `write_error` is non-zero every
// record write raises that error number (61 disk full, 70 write protected, 71 not ready).
class FaultyDrives : public Drives {
 public:
  explicit FaultyDrives(FolderDrives& inner) : inner_(inner) {}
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
  void hold_log(char drive, std::string_view setup_file) override;
  DriveClaim claim(char drive) override;
  int write_error = 0;

 private:
  FolderDrives& inner_;
};

// Everything a whole-program test needs besides the terminal. The clock starts at
// 2024-06-15 14:03:00 local and moves only when advanced.
class TestPlatform {
 public:
  TestPlatform();
  ~TestPlatform();
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;

  void set_time(int year, int month, int day, int hour, int minute, int second);
  void advance(std::int64_t milliseconds) { now_ms_ += milliseconds; }

  // The folder of drive X (created).
  std::filesystem::path drive_folder(char drive);
  // A data file's bytes ("" when it or its folder is missing).
  std::string file_bytes(char drive, std::string_view name);
  void write_file(char drive, std::string_view name, std::string_view bytes);

  Platform platform() { return Platform{clock, drives, printer}; }

  std::filesystem::path home;
  std::int64_t now_ms_ = 0;
  Clock clock;
  TestFolderDrives folder_drives;
  FaultyDrives drives;
  CapturePrinter printer;
};

}  // namespace qvlox
