#pragma once
// Other stations' logs, read from their drive folders as replicated to this machine. Each peer's
// contact file is followed incrementally: the whole records added since the last check; when
// the file was replaced (a new inode: a replicated file is renamed over the old one), its
// records are compared with those of the file it replaced, and only those that differ are
// taken again; the whole file is read again when it got shorter in place or was rewritten in
// place at the same length. As the restore of the own log does, a peer's log runs to the last
// record that holds a contact: a damaged record before it is counted and holds no contact.
// The file last read is held open, so that the file replacing it cannot be given its inode
// number, and the fields of a contact are read from it when a screen shows them. When nothing
// changed, a check costs four stat calls per peer. A peer that cannot be read is unreachable, never
// an error of the log; what was last read from it stays known. Beside the data files, each peer's
// status file tells the band and mode it is on now and how its clock reads; when it arrived is
// measured by this machine's clock (the time the file was last put in place here).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_handle.hpp"
#include "platform/read_outcome.hpp"
#include "shared/dupe_key.hpp"
#include "shared/station_log.hpp"
#include "shared/station_status.hpp"

namespace qvlox {

enum class PeerState {
  unreachable,    // the folder or a data file is missing, of the wrong kind, or gives a read error
  no_log,         // no setup record (yet), and no contacts
  setup_missing,  // contacts, but no setup record that can be read: counted under this log's rule
  other_contest,  // its setup names another contest than this log's
  following,      // a log of this log's contest
};

// A drop in a peer's count of contacts: its log was replaced by a shorter one, or went away.
struct PeerLoss {
  bool gone = false;    // no contact file any more, and no older log set aside beside it
  std::size_t had = 0;  // the contacts before the drop
  std::size_t has = 0;  // the contacts after it
  int event = 0;        // counts the drops of this peer, from 1
};

// A peer's status file as last read, and when it arrived here.
struct PeerStatus {
  StationStatus status;
  std::chrono::system_clock::time_point arrived;  // by this machine's clock
};

// The name a station goes by: the name of its folder ("/media/peers/STATION2/" is STATION2).
std::string station_name_for(const std::filesystem::path& folder);

// A folder's device and inode.
using FolderId = std::pair<std::uint64_t, std::uint64_t>;
// The stations' folders in a peers folder: its subfolders in name order, less the hidden ones
// (".", "..", Syncthing's own), those `taken` names already, and any that is one of `own`.
std::vector<std::filesystem::path> station_folders_in(
    const std::filesystem::path& peers_folder, const std::vector<FolderId>& own,
    const std::function<bool(const std::string&)>& taken);

struct PeerMatch;

class PeerReader {
 public:
  PeerReader(std::filesystem::path folder, std::string name);

  // Reads what changed since the last check. `contest_name` is this log's, without trailing
  // blanks. True when the state or the contacts changed.
  bool check(std::string_view contest_name);
  // The rule the keys of this peer's contacts are made by: this log's. A new rule makes every
  // key again from the file last read.
  void set_rule(const DupeRule& rule);

  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_; }
  PeerState state() const { return state_; }
  // Its records read so far (key hashes and moments, damaged ones counted), in record order.
  const StationLog& log() const { return log_; }
  // Its latest contact, read from the file last read; none when there is none or it cannot be
  // read.
  std::optional<StationContact> last_contact() const;
  // Its contact `number` (from 1 to log().size()), read from the file last read; none when that
  // record holds no contact or cannot be read.
  std::optional<StationContact> contact(std::size_t number) const;
  // Its earliest contact (by date and time, then number) under `key`; none when it holds none.
  std::optional<PeerMatch> earliest(std::string_view key) const;
  // The contest its setup record names, trailing blanks dropped; kept while unreachable.
  const std::optional<std::string>& contest_name() const { return contest_name_; }
  // The newest modification time of its data files when they were last seen.
  std::optional<std::chrono::system_clock::time_point> last_change() const;
  // Whether its contacts count in this log's duplicate check: a log of this contest, or one
  // whose setup cannot be read.
  bool counts_in_check(std::string_view contest_name) const;
  // The last drop in its count of contacts, while it has fewer than before the drop.
  const std::optional<PeerLoss>& loss() const { return loss_; }
  // The drops seen so far.
  int losses() const { return losses_; }
  // Its status file as last read; none before one was read.
  const std::optional<PeerStatus>& status() const { return status_; }

 private:
  struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;  // the inode's change time: when the file was put in place
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
  };
  // Its stamp; none when it does not exist, a problem when it is not a regular file or cannot
  // be looked at.
  static ReadOutcome<std::optional<FileStamp>> stamp_of(const std::filesystem::path& file);
  std::optional<ReadProblem> read_setup();
  // The year of its setup, which its contacts' two-digit years are read against.
  void take_setup_year(std::optional<int> year);
  void forget_contacts();
  ReadOutcome<bool> read_contacts();  // true when the contacts changed
  void read_status();
  // Notes a drop in the count of contacts since the last count; true when the count changed.
  bool note_count();
  // Whether the contact file is gone with no older log set aside in the folder.
  bool log_gone() const;
  bool needs_whole_file(const FileStamp& now) const;
  // Whether the file held open is still as it was last read.
  bool held_file_unchanged() const;
  // Takes records `from` to `to` (from 0) of the file `fd`; with `compare`, the records also
  // held before in the file last read are taken only where they differ from it. True when the
  // contacts changed.
  ReadOutcome<bool> take_records(int fd, int from, int to, bool compare);
  // Record `number` (from 1) of the file last read.
  std::optional<ContactRecord> held_record(std::size_t number) const;

  std::filesystem::path folder_;
  std::string name_;
  PeerState state_ = PeerState::unreachable;
  DupeRule rule_;
  StationLog log_;
  std::optional<std::string> contest_name_;
  std::optional<int> setup_year_;
  std::optional<FileStamp> setup_stamp_;
  std::optional<FileStamp> contact_stamp_;
  FileHandle contact_file_;  // the file contact_stamp_ describes
  int records_taken_ = 0;    // whole records of the log, from record 1
  bool setup_readable_ = false;
  std::optional<FileStamp> status_stamp_;
  std::optional<PeerStatus> status_;
  std::size_t counted_ = 0;  // the contacts at the last count
  std::optional<PeerLoss> loss_;
  int losses_ = 0;
};

// The contact another station holds under a key.
struct PeerMatch {
  const PeerReader* peer;
  std::size_t number;   // its contact number there
  std::int64_t moment;  // contact_moment of its date and time
  // Its fields; none when its record could not be read again.
  std::optional<StationContact> contact;
};

// The peers of this log: the folders given, in their order, then the subfolders of a peers
// folder, each taken when it first appears there (hidden ones and this station's own drive
// folders left out).
class PeerSet {
 public:
  explicit PeerSet(const std::vector<std::filesystem::path>& folders,
                   std::optional<std::filesystem::path> peers_folder = std::nullopt,
                   const std::vector<std::filesystem::path>& own_folders = {});

  // This log's contest and duplicate rule; peers of another contest are left out of find.
  void set_contest(std::string_view contest_name, const DupeRule& rule);
  // Takes the new subfolders of the peers folder, then checks every peer; true when anything
  // changed.
  bool refresh();
  // The contact holding `key` that was logged first, by date and time, then by station name,
  // then by contact number, among the peers whose log is of this contest; an unreachable peer
  // counts with what was last read from it.
  std::optional<PeerMatch> find(std::string_view key) const;

  const std::vector<PeerReader>& peers() const { return peers_; }
  // The names of the peers whose setup names another contest.
  std::vector<std::string> other_contest_peers() const;

 private:
  void take_new_folders();

  std::string contest_name_;
  DupeRule rule_;
  std::vector<PeerReader> peers_;
  std::optional<std::filesystem::path> peers_folder_;
  std::vector<FolderId> known_;  // device and inode of each folder
};

}  // namespace qvlox
