#pragma once
// An exclusive advisory lock on a folder, taken through the folder's own directory
// descriptor so that nothing is added to the folder. The kernel drops the lock when its
// holder ends, however it ends.

#include <filesystem>

#include "platform/file_handle.hpp"

namespace qvlox {

class FolderLock {
 public:
  // Takes the lock without waiting. Returns false when another open of the folder holds it;
  // a folder that cannot be opened raises its RunError.
  bool try_lock(const std::filesystem::path& folder);
  bool held() const { return folder_.get() >= 0; }

 private:
  FileHandle folder_;
};

// The process id holding a flock on the folder, read from /proc/locks; 0 when it cannot be
// known.
long folder_lock_holder(const std::filesystem::path& folder);

}  // namespace qvlox
