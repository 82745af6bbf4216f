#pragma once
// Changes in the club's folders through inotify: a file written, closed, renamed into place
// or removed in any folder watched. The set of folders can change as stations appear.

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

namespace qvlox::board {

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Watches exactly these folders from now on; a folder that cannot be watched (not there
  // yet) is tried again at the next call.
  void watch(const std::vector<std::filesystem::path>& folders);
  // Waits up to `patience` for a change; true when one came. Whatever came is taken.
  bool wait(std::chrono::milliseconds patience);

 private:
  int fd_ = -1;
  std::map<std::filesystem::path, int> watches_;
};

}  // namespace qvlox::board
