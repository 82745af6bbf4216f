#pragma once
// Run-time errors of disk, printer and clock, carrying the error numbers the programs show.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qvlox {

namespace error_number {
inline constexpr int illegal_function_call = 5;  // also a refused date or time
inline constexpr int subscript_out_of_range = 9;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;  // printer off or not ready
inline constexpr int out_of_paper = 27;
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int bad_file_name = 64;
inline constexpr int device_unavailable = 68;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int path_access_error = 75;
inline constexpr int path_not_found = 76;
}  // namespace error_number

// The meaning of an error number, as the error table words it ("disk full").
std::string_view error_meaning(int number);

class RunError : public std::runtime_error {
 public:
  RunError(int number, std::string detail = {});
  int number() const { return number_; }
  const std::string& detail() const { return detail_; }

 private:
  int number_;
  std::string detail_;
};

// A write found the drive's folder replaced by a new one at its path, and another program
// holds that one: the drive is in use by another log.
class DriveInUse : public RunError {
 public:
  DriveInUse(char drive, long holder, std::string detail)
      : RunError(error_number::disk_not_ready, std::move(detail)), drive_(drive), holder_(holder) {}
  char drive() const { return drive_; }
  long holder() const { return holder_; }  // its process id; 0 when it cannot be known

 private:
  char drive_;
  long holder_;
};

// A request the program cannot carry out as given (a report letter the menu does not offer, an
// option the log needs that is missing): main reports it and ends with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown to end a program at once, from however deep a wait (Ctrl+C, a signal, a quit asked
// for where a key or a line must be returned): the terminal is restored by main. A quit the
// entry loop sees at its key read is no exception: the program returns its status.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int exit_status) : status(exit_status) {}
  const char* what() const noexcept override { return "the program ends"; }

  int status;
};

}  // namespace qvlox
