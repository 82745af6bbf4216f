/*
 * Gives a whole-program test a scratch home folder, a clock it sets itself and a printer that
 * records. The drive overrides look at a public fault field, or note the call, and then hand on to
 * FolderDrives, so with the fields at zero the real drive code runs. Each fault is read at the
 * moment of the call, so a test can switch it on and off between steps. The file helpers at the
 * end use plain streams and pass the fault fields by.
 */
#include "platform/test_platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shared/run_error.hpp"

namespace qvlox {
namespace fs = std::filesystem;
namespace {

fs::path make_temporary_home() {
  // mkdtemp writes the chosen name over the six X's, so the string must be writable and afterwards
  // holds the real folder.
  std::string pattern = (fs::temp_directory_path() / "qvlox-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

void CapturePrinter::send(std::string_view sent) {
  // Checked first, so a refused send reaches neither the other printer nor `bytes`. If the other
  // printer throws, `bytes` stays unchanged as well.
  if (failing) throw RunError(error_number::device_fault, "test printer off");
  if (through != nullptr) through->send(sent);
  bytes += sent;
}

void CapturePrinter::write_waiting() {
  if (through != nullptr) through->write_waiting();
}

long CapturePrinter::lines_waiting() const {
  return through != nullptr ? through->lines_waiting() : 0;
}

bool CapturePrinter::needs_writing() const {
  return through != nullptr && through->needs_writing();
}

void CapturePrinter::wait_taking() {
  if (through != nullptr) through->wait_taking();
}

void CapturePrinter::wait_taken() {
  if (through != nullptr) through->wait_taken();
}

int TestFolderDrives::open_file(const fs::path& path, int flags) {
  // O_RDONLY is zero on Linux, so it cannot be tested as a bit: the access mode is masked out and
  // compared whole.
  if (refuse_writing != 0 && ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0)) {
    errno = refuse_writing;
    return -1;
  }
  return FolderDrives::open_file(path, flags);
}

ssize_t TestFolderDrives::read_file(int fd, char* into, std::size_t length, off_t offset) {
  // The end of the requested range decides: with `unreadable_from` 1024, 512 bytes at 512 pass
  // (1024 is not above 1024), and at 513 they fail.
  if (read_error != 0 && offset + static_cast<off_t>(length) > unreadable_from) {
    errno = read_error;
    return -1;
  }
  return FolderDrives::read_file(fd, into, length, offset);
}

int TestFolderDrives::rename_file(const fs::path& from, const fs::path& to) {
  // With 2, the first move goes through and the second dies before its rename. SIGKILL runs no
  // destructors, so the temporary home stays behind.
  if (killed_at_rename > 0 && --killed_at_rename == 0) ::kill(::getpid(), SIGKILL);
  return FolderDrives::rename_file(from, to);
}

void TestFolderDrives::sync_folder(const fs::path& folder) {
  synced_folders.push_back(folder);
  FolderDrives::sync_folder(folder);
}

void TestFolderDrives::write_record(char drive, std::string_view file, int length, int number,
                                    std::string_view bytes) {
  if (write_error != 0) throw RunError(write_error, "test drive fault");
  FolderDrives::write_record(drive, file, length, number, bytes);
}

void TestFolderDrives::add_record(char drive, std::string_view file, int length, int number,
                                  std::string_view bytes) {
  if (write_error != 0) throw RunError(write_error, "test drive fault");
  FolderDrives::add_record(drive, file, length, number, bytes);
}

TestPlatform::TestPlatform()
    : home(make_temporary_home()),
      clock([this] { return now_ms_; }),
      folder_drives(home),
      drives(folder_drives) {
  set_time(2024, 6, 15, 14, 3, 0);
}

TestPlatform::~TestPlatform() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing, which a destructor must not do.
  fs::remove_all(home, ec);
}

void TestPlatform::set_time(int year, int month, int day, int hour, int minute, int second) {
  now_ms_ = days_from_civil(year, month, day) * 86'400'000LL +
            (hour * 3600LL + minute * 60LL + second) * 1000LL;
}

fs::path TestPlatform::drive_folder(char drive) {
  fs::path folder = folder_drives.named_folder(drive);
  fs::create_directories(folder);
  return folder;
}

std::string TestPlatform::file_bytes(char drive, std::string_view name) {
  std::ifstream in(folder_drives.named_folder(drive) / std::string(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TestPlatform::write_file(char drive, std::string_view name, std::string_view content) {
  std::ofstream out(drive_folder(drive) / std::string(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace qvlox
