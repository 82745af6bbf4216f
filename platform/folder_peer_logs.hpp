#pragma once
// The club's other stations read from their folders (their drive folders as replicated to this
// machine): each contact file in one read of its whole records. Nothing is ever written there.

#include <filesystem>
#include <optional>
#include <vector>

#include "shared/peer_logs.hpp"

namespace qvlox {

// The log in one folder, named `station`. A folder or file that cannot be read gives the
// problem, never an error.
PeerLog read_peer_log(const std::filesystem::path& folder, std::string station);
// The OLD- folders a new log set older logs aside into, directly in `folder`, in name order.
std::vector<std::filesystem::path> set_aside_folders(const std::filesystem::path& folder);
// The logs in those folders, each named by its folder.
std::vector<PeerLog> read_set_aside_logs(const std::filesystem::path& folder);

// The folders given, in their order, then the subfolders of a peers folder as they are at
// each read, by name (hidden ones and this station's own drive folder left out).
class FolderPeerLogs : public PeerLogs {
 public:
  explicit FolderPeerLogs(std::vector<std::filesystem::path> folders,
                          std::optional<std::filesystem::path> peers_folder = std::nullopt,
                          std::optional<std::filesystem::path> own_folder = std::nullopt);
  std::vector<PeerLog> read() override;
  std::vector<PeerLog> own_set_aside() override;

 private:
  std::vector<std::filesystem::path> folders_;
  std::optional<std::filesystem::path> peers_folder_;
  std::optional<std::filesystem::path> own_folder_;
};

}  // namespace qvlox
