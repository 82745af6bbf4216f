#pragma once
// The club's other stations read from their folders (their drive folders as replicated to this
// machine): each contact file in one read of its whole records. Nothing is ever written there.

#include <filesystem>
#include <vector>

#include "shared/peer_logs.hpp"

namespace qvlox {

// The log in one folder, named `station`. A folder or file that cannot be read gives the
// problem, never an error.
PeerLog read_peer_log(const std::filesystem::path& folder, std::string station);

class FolderPeerLogs : public PeerLogs {
 public:
  explicit FolderPeerLogs(std::vector<std::filesystem::path> folders);
  std::vector<PeerLog> read() override;

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace qvlox
