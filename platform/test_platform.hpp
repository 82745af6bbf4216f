#pragma once
// A platform for tests: a settable clock, drives in a temporary folder, printer bytes captured.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drives.hpp"
#include "shared/platform.hpp"

namespace qvlox {

// Captures the bytes; fails with error 25 while `failing` is set. With `through` set, the
// bytes go on to that printer too, and what it says is what this one says.
class CapturePrinter : public Printer {
 public:
  void send(std::string_view sent) override;
  void write_waiting() override;
  long lines_waiting() const override;
  bool needs_writing() const override;
  void wait_taking() override;
  void wait_taken() override;
  std::string bytes;
  bool failing = false;
  Printer* through = nullptr;
};

// FolderDrives that fail as a real disk would: while `refuse_writing` is an errno value, every
// open that would write or create a file fails with it (EROFS for a write-protected disk, EPERM
// for an immutable file); while `write_error` is non-zero every record write raises that error
// number (61 disk full, 70 write protected, 71 not ready); while `read_error` is an errno value,
// a read of a data file that reaches byte `unreadable_from` or beyond fails with it, as a bad
// block does. While `killed_at_rename` is above 0 it counts the files moved aside or put back,
// and the process is killed (SIGKILL) as the one it reaches is to be moved: a crash part way
// through a move. The folders synced are noted.
class TestFolderDrives : public FolderDrives {
 public:
  using FolderDrives::FolderDrives;
  void write_record(char drive, std::string_view file, int length, int number,
                    std::string_view bytes) override;
  void add_record(char drive, std::string_view file, int length, int number,
                  std::string_view bytes) override;
  int refuse_writing = 0;
  int write_error = 0;
  int read_error = 0;
  off_t unreadable_from = 0;
  int killed_at_rename = 0;
  std::vector<std::filesystem::path> synced_folders;

 protected:
  int rename_file(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int open_file(const std::filesystem::path& path, int flags) override;
  void sync_folder(const std::filesystem::path& folder) override;
  ssize_t read_file(int fd, char* into, std::size_t length, off_t offset) override;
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
  void write_file(char drive, std::string_view name, std::string_view content);

  Platform platform() { return Platform{clock, drives, printer}; }

  std::filesystem::path home;
  std::int64_t now_ms_ = 0;
  Clock clock;
  TestFolderDrives folder_drives;
  TestFolderDrives& drives;  // the same drives, by the name the programs know them
  CapturePrinter printer;
};

}  // namespace qvlox
