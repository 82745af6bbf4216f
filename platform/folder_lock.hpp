#pragma once
// An exclusive advisory lock on a folder, taken through the folder's own directory
// descriptor so that nothing is added to the folder. The kernel drops the lock when its
// holder ends, however it ends.

#include <filesystem>

#include "platform/file_handle.hpp"

namespace qvlox {

class FolderLock {
 public:
  // Takes the lock on the folder now at `folder` without waiting; true when it is held then,
  // false when another open of that folder holds it. A lock held on a folder that has since
  // been replaced at that path (moved away, a copy put in its place) is given up for the new
  // one once that is taken, and kept when it is refused. A folder that cannot be opened
  // raises its RunError.
  bool try_lock(const std::filesystem::path& folder);
  bool held() const { return folder_.get() >= 0; }
  // The folder at `folder` is the held one: the same device and inode.
  bool holds(const std::filesystem::path& folder) const;

 private:
  FileHandle folder_;
};

// The process id holding a flock on the folder, read from /proc/locks; 0 when it cannot be
// known.
long folder_lock_holder(const std::filesystem::path& folder);

}  // namespace qvlox
