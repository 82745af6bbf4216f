#pragma once
// A file written whole: readers see the old file or the complete new one, never a part.
//
// A regular file (new, or one that is there) is written to a hidden temporary file beside it,
// synced and renamed over it; a file that is replaced keeps its permission bits, and one the
// user may not write is not replaced (write_permission). A symbolic link is followed to its
// target, which is written, never the link. An output that is there and is not a regular file
// (a device, a FIFO) is written in place, never renamed over; one that takes no byte for 10
// seconds is an error. "-" is standard output.
//
// The temporary file is locked while its writer lives. Before it makes its own, a writer
// removes the temporary files of the same output whose writer is gone (a killed run).

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvlox {

// An output that could not be written: the message names the path and the cause, `error` is
// the errno of the cause.
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& message, int error) : std::runtime_error(message), error_(error) {}
  int error() const { return error_; }

 private:
  int error_;
};

class OutputFile {
 public:
  // Opens the output `path` for writing. Throws OutputError.
  explicit OutputFile(const std::string& path);
  // An output not committed leaves no temporary file and the old file as it was.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of `bytes`; the errno of a failure, or 0.
  int write(std::string_view bytes);
  // The output complete: synced and under its name. Throws OutputError.
  void commit();
  // Throws the OutputError of `error`, naming the output.
  [[noreturn]] void fail(int error) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;       // as given, for messages
  std::string target_;     // the regular file renamed over, links followed; empty: in place
  std::string temporary_;  // the temporary file while it is there
  int fd_ = -1;
  bool in_place_ = false;
  bool standard_output_ = false;
};

// Whether the user may write the existing file `path` (its status `info`): 0, or the errno
// that refuses it. As for any write, the system decides (permission bits, access lists, a
// read-only mount); and a file with no write permission for anyone is refused to a
// privileged user too, whom the system would let write it: it was made read-only on purpose,
// and replacing it by a rename would not even ask.
int write_permission(const std::string& path, const struct stat& info);

// The file `path` names once its symbolic links are followed, there or not (a dangling link
// ends at the name it gives); `path` itself when it is no link. Sets `err` on a loop or a read
// failure.
std::filesystem::path end_of_links(std::filesystem::path path, int& err);

// Writes `bytes` to `path` as an OutputFile. Throws OutputError.
void write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace qvlox
