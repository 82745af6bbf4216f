#pragma once
// The club's log as the board reads it, again and again: drive A:'s log and every peer's,
// through the reporter's reading of a club's log. A peer whose files did not change since the
// last read is not read again.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/board_options.hpp"
#include "club/club_summary.hpp"
#include "platform/drives.hpp"
#include "shared/peer_logs.hpp"
#include "shared/station_status.hpp"

namespace qvlox::board {

// The peers' folders like FolderPeerLogs, each folder read again only when one of its data
// files changed (another inode, size, modification or change time). Between readings a
// folder's contacts are kept as their records' bytes, a fifth of their decoded size: with
// tens of thousands of contacts in a club, a decoded copy held beside the one each reading
// makes would double what the board needs.
class CachedPeerLogs : public PeerLogs {
 public:
  CachedPeerLogs(std::vector<std::filesystem::path> folders,
                 std::optional<std::filesystem::path> peers_folder,
                 std::filesystem::path own_folder);
  std::vector<PeerLog> read() override;
  // Read again only when one of the files of drive A:'s folder or of its OLD- folders changed.
  std::vector<PeerLog> own_set_aside() override;
  // The stations' folders at the last read, with their names, in the order read.
  const std::vector<std::pair<std::string, std::filesystem::path>>& folders() const {
    return listed_;
  }
  // How many folders the last read read anew.
  int reread() const { return reread_; }

 private:
  struct Cached {
    std::vector<std::int64_t> stamp;
    std::string station;
    std::string problem;
    std::optional<SetupRecord> setup;
    std::string contacts;  // the records, encoded one after the other
    std::vector<int> damaged;
    std::string frequencies;
    std::vector<PeerLog> set_aside;  // few, and read again only when they change
  };
  std::vector<std::filesystem::path> folders_;
  std::optional<std::filesystem::path> peers_folder_;
  std::filesystem::path own_folder_;
  std::map<std::filesystem::path, Cached> cache_;
  std::vector<std::pair<std::string, std::filesystem::path>> listed_;
  int reread_ = 0;
  std::optional<std::pair<std::vector<std::int64_t>, std::vector<PeerLog>>> own_set_aside_;
};

// A station as the board shows it.
struct StationView {
  std::string name;  // UTF-8 as the folder's bytes allow
  std::string call;  // of its setup (code page 437)
  std::string band;  // now, from its status file; empty without one
  std::string mode;
  int contacts = 0;
  std::optional<std::chrono::sys_seconds> last_heard;  // its last contact or status, UTC
  bool offline = true;  // no status file written in the last kOfflineAfter
};

inline constexpr std::chrono::minutes kOfflineAfter{3};

struct ClubView {
  std::optional<reporter::ClubSummary> summary;  // none while drive A: holds no log to read
  std::string problem;                           // why there is none
  std::vector<StationView> stations;
  // Each station whose clock, as its status file gives it, is off the board's by more than
  // kClockOff: ahead at once, behind once the board saw the status written anew.
  std::vector<std::string> clock_notes;
  std::chrono::sys_seconds made{};
};

inline constexpr std::chrono::minutes kClockOff{2};

class ClubSource {
 public:
  explicit ClubSource(const BoardOptions& options);
  ClubView read(std::chrono::sys_seconds now);
  // Every folder whose changes the board follows: drive A:'s, the peers', the peers folder.
  std::vector<std::filesystem::path> watched_folders() const;

 private:
  FolderDrives drives_;
  std::filesystem::path own_folder_;
  std::string own_station_;
  CachedPeerLogs peers_;
  std::optional<std::filesystem::path> peers_folder_;
  std::optional<int> power_multiplier_;
  bool include_set_aside_ = false;
  // Served beyond this machine: the texts name folders by their stations, never by their paths.
  bool hide_paths_ = false;
  std::filesystem::path home_;
  // Each station's status stamp at the last reading.
  std::map<std::filesystem::path, std::int64_t> status_stamps_;
};

// Whether `host` is an address of this machine only (127.0.0.0/8, ::1, localhost).
bool is_loopback(std::string_view host);
// `text` with each of `folders`' paths, and any other path, put as a name: a folder by the
// name given with it, a path it does not know by its last part.
std::string without_paths(std::string_view text,
                          std::vector<std::pair<std::string, std::filesystem::path>> folders);

}  // namespace qvlox::board
