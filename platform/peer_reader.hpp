#pragma once
// Other stations' logs, read from their drive folders as replicated to this machine. Each peer's
// contact file is followed incrementally: the whole records added since the last check, or the
// whole file again when it was replaced (a new inode: a replicated file is renamed over the old
// one), got shorter, or was rewritten in place at the same length. The file last read is held
// open, so that the file replacing it cannot be given its inode number. When nothing changed, a
// check costs three stat calls per peer. A peer that cannot be read is unreachable, never an
// error of the log; what was last read from it stays known.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_handle.hpp"
#include "shared/dupe_key.hpp"
#include "shared/station_log.hpp"

namespace qvlox {

enum class PeerState {
  unreachable,    // the folder or a data file is missing, of the wrong kind, or gives a read error
  no_log,         // no setup record (yet)
  other_contest,  // its setup names another contest than this log's
  following,      // a log of this log's contest
};

// The name a station goes by: the name of its folder ("/media/peers/STATION2/" is STATION2).
std::string station_name_for(const std::filesystem::path& folder);

class PeerReader {
 public:
  PeerReader(std::filesystem::path folder, std::string name);

  // Reads what changed since the last check. `contest_name` is this log's, without trailing
  // blanks. True when the state or the contacts changed.
  bool check(std::string_view contest_name);
  // The rule the keys of this peer's contacts are made by: this log's.
  void set_rule(const DupeRule& rule) { log_.set_rule(rule); }

  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_; }
  PeerState state() const { return state_; }
  // The contacts read so far, in record order.
  const StationLog& log() const { return log_; }
  // The contest its setup record names, trailing blanks dropped; kept while unreachable.
  const std::optional<std::string>& contest_name() const { return contest_name_; }
  // The newest modification time of its data files when they were last seen.
  std::optional<std::chrono::system_clock::time_point> last_change() const;

 private:
  struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  // A read-only descriptor, closed when it goes.
  static std::optional<FileStamp> stamp_of(const std::filesystem::path& file);
  void read_setup();
  bool read_contacts();  // true when the contacts changed
  bool needs_whole_file(const FileStamp& now) const;

  std::filesystem::path folder_;
  std::string name_;
  PeerState state_ = PeerState::unreachable;
  StationLog log_;
  std::optional<std::string> contest_name_;
  std::optional<FileStamp> setup_stamp_;
  std::optional<FileStamp> contact_stamp_;
  FileHandle contact_file_;  // the file contact_stamp_ describes
  int records_taken_ = 0;    // whole records that passed the end-of-log test, from record 1
};

// The contact another station holds under a key.
struct PeerMatch {
  const PeerReader* peer;
  const StationContact* contact;
};

// The peers of this log, in the order given.
class PeerSet {
 public:
  explicit PeerSet(const std::vector<std::filesystem::path>& folders);

  // This log's contest and duplicate rule; peers of another contest are left out of find.
  void set_contest(std::string_view contest_name, const DupeRule& rule);
  // Checks every peer; true when anything changed.
  bool refresh();
  // The earliest contact holding `key` at the first peer, in the order given, whose log is of
  // this contest; an unreachable peer counts with what was last read from it.
  std::optional<PeerMatch> find(std::string_view key) const;

  const std::vector<PeerReader>& peers() const { return peers_; }
  // The names of the peers whose setup names another contest.
  std::vector<std::string> other_contest_peers() const;

 private:
  std::string contest_name_;
  std::vector<PeerReader> peers_;
};

}  // namespace qvlox
