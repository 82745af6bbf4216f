#include "board/folder_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace qvlox::board {

namespace {

constexpr std::uint32_t kChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM |
                                   IN_CREATE | IN_DELETE | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0)
    throw std::runtime_error("cannot watch the folders (inotify): " + std::to_string(errno));
}

FolderWatch::~FolderWatch() {
  ::close(fd_);
}

void FolderWatch::watch(const std::vector<std::filesystem::path>& folders) {
  std::map<std::filesystem::path, int> kept;
  for (const auto& folder : folders) {
    // Added again each time: a folder replaced by a new one under the same name gets a new
    // watch, and the call is cheap when it is the same folder.
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kChanges);
    if (wd >= 0) kept[folder] = wd;
  }
  for (const auto& [folder, wd] : watches_) {
    bool still = false;
    for (const auto& [other, other_wd] : kept) still = still || other_wd == wd;
    if (!still) ::inotify_rm_watch(fd_, wd);
  }
  watches_ = std::move(kept);
}

bool FolderWatch::wait(std::chrono::milliseconds patience) {
  pollfd poll_fd{fd_, POLLIN, 0};
  const int ready = ::poll(&poll_fd, 1, static_cast<int>(patience.count()));
  if (ready <= 0) return false;
  alignas(inotify_event) char buffer[16 * 1024];
  while (::read(fd_, buffer, sizeof buffer) > 0) {
  }
  return true;
}

}  // namespace qvlox::board
