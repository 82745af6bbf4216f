/*
 * Turns the folders of a club's stations into one ClubView per reading. ClubSource::read has the
 * club's log read and summed up, then goes through the station folders for their status files,
 * which give band, mode, last sign of life and clock notes. CachedPeerLogs spares the disk: a
 * folder whose file stamps are unchanged is decoded from bytes kept in memory. The kept logs and
 * each folder's last status time carry over between readings, so successive readings must use the
 * same ClubSource. Paths are taken out of the messages last, when the board listens beyond
 * loopback.
 */
#include "board/club_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

#include "board/web_text.hpp"
#include "club/export_log.hpp"
#include "platform/file_handle.hpp"
#include "platform/folder_peer_logs.hpp"
#include "platform/peer_reader.hpp"
#include "platform/read_up_to.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox::board {
namespace {

namespace fs = std::filesystem;
using std::chrono::sys_seconds;

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// What says whether a folder's data files changed: for each, its inode, size and times.
void stamp_files(const fs::path& folder, std::vector<std::int64_t>& stamp) {
  for (const std::string_view file : {kContactFile, kSetupFile, kFrequencyFile}) {
    struct stat status {};
    if (::stat((folder / file).c_str(), &status) != 0) {
      // A file that cannot be looked up still leaves a mark, so its appearing, vanishing or
      // failing in another way changes the stamp.
      stamp.insert(stamp.end(), {-1, errno});
      continue;
    }
    // Device and inode tell a file replaced under the same name; the change time tells a rewrite
    // that kept the size and had its modification time set back.
    stamp.insert(stamp.end(), {static_cast<std::int64_t>(status.st_dev),
                               static_cast<std::int64_t>(status.st_ino),
                               static_cast<std::int64_t>(status.st_size),
                               nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)});
  }
}

// The same of a station's folder and of each older log set aside in it.
std::vector<std::int64_t> stamp_of(const fs::path& folder) {
  std::vector<std::int64_t> stamp;
  stamp_files(folder, stamp);
  for (const fs::path& set_aside : set_aside_folders(folder)) {
    stamp.push_back(-2);  // where a folder's stamp begins
    stamp_files(set_aside, stamp);
  }
  return stamp;
}

// Both fields stay empty when the file is missing, not regular or too short. The time inside the
// status comes from the station's clock, `arrived` from the file's modification time.
struct StatusRead {
  std::optional<StationStatus> status;
  std::optional<sys_seconds> arrived;  // when it was last written here
};

// A station's status file, read without blocking and only when it is a regular file.
StatusRead status_in(const fs::path& folder) {
  StatusRead read;
  // Without O_NONBLOCK, opening a FIFO of this name would hang until something wrote to it. The
  // type is then checked on the open descriptor, so the file checked is the file read.
  const FileHandle file(::open((folder / kStatusFile).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return read;
  std::string bytes(kStatusRecordLength, '\0');
  const ssize_t n = read_up_to(file.get(), bytes.data(), bytes.size(), 0);
  if (n < kShortStatusRecordLength) return read;  // an earlier version's record is shorter
  // Cut to what was read, so that the decoder sees the record's true length and not the zero
  // padding.
  bytes.resize(static_cast<std::size_t>(n));
  read.status = decode_status(bytes);
  read.arrived = sys_seconds{std::chrono::seconds{status.st_mtim.tv_sec}};
  return read;
}

// "3 min ahead of", "2 d 4 h behind".
std::string duration_text(std::chrono::seconds off) {
  using namespace std::chrono;
  const bool ahead = off > seconds::zero();
  // Cut to whole minutes, so 59 seconds count as 0.
  auto left = duration_cast<minutes>(ahead ? off : -off);
  std::string text;
  // Each unit takes what it can and leaves the rest to the next: 3120 minutes are 2 d (2880), the
  // remaining 240 are 4 h, and nothing is left for minutes.
  for (const auto& [unit, name] : {std::pair{minutes{days{1}}, "d"}, {minutes{hours{1}}, "h"}}) {
    if (left >= unit) text += std::to_string(left / unit) + " " + name + " ";
    left %= unit;
  }
  // Minutes are left out when zero, unless nothing else was written: a difference under a minute
  // reads "0 min".
  if (left.count() > 0 || text.empty()) text += std::to_string(left.count()) + " min ";
  return text + (ahead ? "ahead of" : "behind");
}

// Identifies a folder by device and inode, so that another spelling of its path still matches;
// empty when the folder cannot be looked up.
std::vector<FolderId> folder_ids(const fs::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return {};
  return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)}};
}

}  // namespace

CachedPeerLogs::CachedPeerLogs(std::vector<fs::path> folders, std::optional<fs::path> peers_folder,
                               fs::path own_folder)
    : folders_(std::move(folders)),
      peers_folder_(std::move(peers_folder)),
      own_folder_(std::move(own_folder)) {}

std::vector<PeerLog> CachedPeerLogs::read() {
  listed_.clear();
  for (const fs::path& folder : folders_) listed_.emplace_back(station_name_for(folder), folder);
  if (peers_folder_) {
    // Fixed before the peers folder adds its own entries: only the names of folders given one by
    // one count as taken.
    const std::size_t given = listed_.size();
    const auto taken = [&](const std::string& name) {
      return std::any_of(listed_.begin(), listed_.begin() + static_cast<std::ptrdiff_t>(given),
                         [&](const auto& entry) { return entry.first == name; });
    };
    for (const fs::path& folder :
         station_folders_in(*peers_folder_, folder_ids(own_folder_), taken)) {
      listed_.emplace_back(folder.filename().string(), folder);
    }
  }
  reread_ = 0;
  std::vector<PeerLog> logs;
  logs.reserve(listed_.size());
  // Built afresh from the folders listed now, so that a folder no longer listed drops out of the
  // cache at the end.
  std::map<fs::path, Cached> kept;
  for (const auto& [name, folder] : listed_) {
    // Taken before the log is read: a file that changes during the reading then differs from this
    // stamp next time and is read again. Taken afterwards, the stamp could vouch for contents
    // never read.
    std::vector<std::int64_t> stamp = stamp_of(folder);
    auto cached = cache_.find(folder);
    // The name counts as well as the files, because the kept log carries its station's name.
    if (cached == cache_.end() || cached->second.stamp != stamp || cached->second.station != name) {
      ++reread_;
      PeerLog log = read_peer_log(folder, name);
      Cached& kept_now = kept[folder];
      kept_now = Cached{.stamp = std::move(stamp),
                        .station = log.station,
                        .problem = log.problem,
                        .setup = log.setup,
                        .contacts = {},
                        .damaged = log.damaged,
                        .frequencies = log.frequencies,
                        .set_aside = log.set_aside};
      // Contacts are kept as their encoded records, one after another, and decoded again for each
      // reading that finds the folder unchanged.
      kept_now.contacts.reserve(log.contacts.size() * kContactRecordLength);
      for (const ContactRecord& contact : log.contacts) kept_now.contacts += encode(contact);
      logs.push_back(std::move(log));
      continue;
    }
    // Moved rather than copied, as cache_ is replaced below; its stamp equals the one just taken,
    // so it stays valid.
    const Cached& kept_now = kept[folder] = std::move(cached->second);
    PeerLog& log = logs.emplace_back();
    log.station = kept_now.station;
    log.problem = kept_now.problem;
    log.setup = kept_now.setup;
    log.damaged = kept_now.damaged;
    log.frequencies = kept_now.frequencies;
    log.set_aside = kept_now.set_aside;
    // The records have a fixed length, so the bytes divided by it give the count.
    log.contacts = decode_contacts(
        kept_now.contacts, static_cast<int>(kept_now.contacts.size() / kContactRecordLength));
  }
  cache_ = std::move(kept);
  return logs;
}

std::vector<PeerLog> CachedPeerLogs::own_set_aside() {
  // This stamp covers the folder's current files as well as the older logs, so a new contact there
  // also has the older logs read again.
  std::vector<std::int64_t> stamp = stamp_of(own_folder_);
  if (!own_set_aside_ || own_set_aside_->first != stamp) {
    own_set_aside_.emplace(std::move(stamp), read_set_aside_logs(own_folder_));
  }
  return own_set_aside_->second;
}

namespace {

// The folder given for drive A:, or else "A" under home.
fs::path own_folder_of(const Options& options) {
  return options.drives[0].value_or(options.home / "A");
}

}  // namespace

// own_station_ and peers_ are made from own_folder_, so the class must declare own_folder_ before
// both; members are initialized in the order of declaration.
ClubSource::ClubSource(const BoardOptions& options)
    : drives_(options.home),
      own_folder_(own_folder_of(options)),
      own_station_(options.station.empty() ? station_name_for(own_folder_) : options.station),
      peers_(options.peers, options.peers_folder, own_folder_),
      peers_folder_(options.peers_folder),
      power_multiplier_(options.power_multiplier),
      include_set_aside_(options.include_set_aside),
      hide_paths_(!is_loopback(options.listen_host)),
      home_(options.home) {
  drives_.only_read();
  for (std::size_t d = 0; d < options.drives.size(); ++d) {
    // The position gives the letter: 0 is A, 2 is C.
    if (options.drives[d]) drives_.map(static_cast<char>('A' + d), *options.drives[d]);
  }
}

ClubView ClubSource::read(sys_seconds now) {
  ClubView view;
  view.made = now;
  reporter::ClubSettings club;
  club.peers = &peers_;
  club.own_station = own_station_;
  club.power_multiplier = power_multiplier_;
  club.include_set_aside = include_set_aside_;
  // A failure here becomes the view's problem text and leaves the summary empty, so the page can
  // still be made.
  try {
    const reporter::ExportLog log = reporter::read_export_log(drives_, std::nullopt, club);
    std::optional<FieldDayRecord> bonuses;
    const std::string bonus_bytes =
        drives_.read_record('A', kFieldDayFile, kFieldDayRecordLength, 1);
    // A record never written leaves the bonuses unset, which differs from a record of zeros
    // decoded as bonuses.
    if (!never_written(bonus_bytes)) bonuses = decode_field_day(bonus_bytes);
    view.summary = reporter::summarize(log, own_station_, bonuses, now);
  } catch (const std::exception& error) {
    view.problem = error.what();
  }
  // Without drive A:'s log there is no club's log, but the peers' logs are still shown.
  std::map<std::string, std::pair<std::string, int>> peer_logs;  // call and contacts, by name
  if (!view.summary) {
    for (const PeerLog& log : peers_.read()) {
      // Such a peer still gets its row below, only without call and contacts.
      if (!log.problem.empty() || !log.setup) continue;
      // Damaged records are not counted: 120 contacts with 3 damaged show as 117.
      peer_logs[log.station] = {log.setup->operator_call,
                                static_cast<int>(log.contacts.size() - log.damaged.size())};
    }
  }

  // Every station, with contacts or not: drive A:'s first, then the peers as read.
  std::vector<std::pair<std::string, fs::path>> folders{{own_station_, own_folder_}};
  folders.insert(folders.end(), peers_.folders().begin(), peers_.folders().end());
  std::vector<std::string> names;
  for (const auto& [name, folder] : folders) {
    // A second folder of a station's name is left out of the log, and named there.
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    StationView station;
    // Only the shown name is converted; the lookups below compare the name as read.
    station.name = utf8_of_name(name);
    if (view.summary) {
      for (const reporter::StationCount& count : view.summary->stations) {
        if (count.station != name) continue;
        station.call = trimmed(count.call);
        station.contacts = count.contacts;
        station.last_heard = count.last_contact;
      }
    } else if (const auto log = peer_logs.find(name); log != peer_logs.end()) {
      station.call = trimmed(log->second.first);
      station.contacts = log->second.second;
    }
    const StatusRead status = status_in(folder);
    if (status.status) {
      station.band = trimmed(status.status->band);
      station.mode = trimmed(status.status->mode);
      const sys_seconds heard{std::chrono::seconds{status.status->utc_seconds}};
      // Written anew since the last reading: the station's clock then was about the board's.
      const auto before = status_stamps_.find(folder);
      // A status seen for the first time may simply be old, so it proves nothing about a slow
      // clock. One that changed since the last reading was written recently, so a time far behind
      // is the clock's doing. A time far ahead is noted at once, since age cannot explain it.
      const bool new_stamp =
          before != status_stamps_.end() && before->second != status.status->utc_seconds;
      status_stamps_[folder] = status.status->utc_seconds;
      if (heard - now > kClockOff || (new_stamp && now - heard > kClockOff)) {
        view.clock_notes.push_back(station.name + "'s clock is " + duration_text(heard - now) +
                                   " the clock here");
      }
      // A status later than the last contact moves the time forward, never back.
      if (!station.last_heard || *station.last_heard < heard) station.last_heard = heard;
      // Judged by when the file was written, not by the time inside it, so a wrong station clock
      // does not mark the station offline.
      station.offline = !status.arrived || now - *status.arrived > kOfflineAfter;
    }
    view.stations.push_back(std::move(station));
  }
  // Runs after everything that fills these texts; a new text that may hold a path has to be added
  // here.
  if (hide_paths_) {
    std::vector<std::pair<std::string, fs::path>> named{{own_station_, own_folder_}};
    named.insert(named.end(), peers_.folders().begin(), peers_.folders().end());
    if (peers_folder_) named.emplace_back("peers", *peers_folder_);
    named.emplace_back("home", home_);
    const auto hide = [&](std::string& text) { text = without_paths(text, named); };
    hide(view.problem);
    if (view.summary) {
      hide(view.summary->score_refused);
      for (std::string& line : view.summary->left_out) hide(line);
      for (std::string& line : view.summary->score_notes) hide(line);
    }
  }
  return view;
}

bool is_loopback(std::string_view host) {
  // Goes by the spelling alone and resolves nothing. An empty host or a wildcard address is not
  // loopback, so paths are hidden then.
  return host.starts_with("127.") || host == "::1" || host == "localhost";
}

std::string without_paths(std::string_view text,
                          std::vector<std::pair<std::string, fs::path>> folders) {
  // The longest first, so that a folder inside another is named by its own name.
  for (auto& entry : folders) entry.second = entry.second.lexically_normal();
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
    return a.second.native().size() > b.second.native().size();
  });
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    // A slash inside a word, as in "and/or", starts no path.
    const bool starts_path = text[at] == '/' && (at == 0 || text[at - 1] == ' ' ||
                                                 text[at - 1] == '"' || text[at - 1] == '(');
    if (!starts_path) {
      out += text[at++];
      continue;
    }
    // A path runs to ": " or the end, as the reading's messages put it.
    std::size_t end = text.find(": ", at);
    if (end == std::string_view::npos) end = text.size();
    const fs::path path = fs::path(text.substr(at, end - at)).lexically_normal();
    // A path in none of the folders keeps only its last part: "/srv/x/log" becomes "log".
    std::string named = path.filename().string();
    for (const auto& [name, folder] : folders) {
      const fs::path rest = path.lexically_relative(folder);
      // An empty result means the two cannot be related, and a leading ".." that the path lies
      // outside. With "north" for /srv/north, "/srv/north/log: denied" becomes "north/log:
      // denied", and the folder itself just "north".
      if (!folder.empty() && !rest.empty() && *rest.begin() != "..") {
        named = rest == "." ? name : name + "/" + rest.string();
        break;
      }
    }
    out += named;
    at = end;
  }
  return out;
}

std::vector<fs::path> ClubSource::watched_folders() const {
  std::vector<fs::path> folders{own_folder_};
  for (const auto& entry : peers_.folders()) folders.push_back(entry.second);
  // The parent is listed besides the stations in it, since a station folder made later is not
  // among the entries above yet.
  if (peers_folder_) folders.push_back(*peers_folder_);
  return folders;
}

}  // namespace qvlox::board
