#include "platform/peer_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "shared/contest_name.hpp"
#include "shared/records.hpp"

namespace qvlox {
namespace {

// A data file of a peer that exists but cannot be read; the peer is unreachable.
struct PeerUnreadable {};

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::chrono::system_clock::time_point time_point_of(std::int64_t ns) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(ns)));
}

// Up to `length` bytes from `offset`; fewer when the file ends first.
std::string read_bytes(int fd, std::int64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n =
        ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw PeerUnreadable{};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::string station_name_for(const std::filesystem::path& folder) {
  std::filesystem::path path = folder.lexically_normal();
  if (!path.has_filename()) path = path.parent_path();  // "STATION2/" names STATION2
  if (path.filename() == "." || path.filename() == ".." || path.empty()) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(path, error).lexically_normal();
    if (!error) path = absolute.has_filename() ? absolute : absolute.parent_path();
  }
  return path.filename().string();
}

PeerReader::PeerReader(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

std::optional<PeerReader::FileStamp> PeerReader::stamp_of(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw PeerUnreadable{};
  }
  if (!S_ISREG(status.st_mode)) throw PeerUnreadable{};
  return FileStamp{static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino),
                   static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
                   nanoseconds(status.st_ctim)};
}

bool PeerReader::check(std::string_view contest_name) {
  const PeerState state_before = state_;
  bool contacts_changed = false;

  struct stat status {};
  if (::stat(folder_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    state_ = PeerState::unreachable;
  } else {
    try {
      // A setup that cannot be read leaves the contacts to be read: they still count.
      try {
        read_setup();
        setup_readable_ = contest_name_.has_value();
      } catch (const PeerUnreadable&) {
        setup_stamp_.reset();
        contest_name_.reset();
        setup_readable_ = false;
      }
      read_status();
      contacts_changed = read_contacts();
      if (contest_name_) {
        state_ = same_contest(*contest_name_, contest_name) ? PeerState::following
                                                            : PeerState::other_contest;
      } else {
        state_ = log_.size() > 0 ? PeerState::setup_missing : PeerState::no_log;
      }
    } catch (const PeerUnreadable&) {
      state_ = PeerState::unreachable;
    }
  }
  return state_ != state_before || contacts_changed;
}

void PeerReader::read_setup() {
  const std::optional<FileStamp> stamp = stamp_of(folder_ / kSetupFile);
  if (stamp == setup_stamp_) return;
  setup_stamp_ = stamp;
  contest_name_.reset();
  if (!stamp) return;

  // Without blocking: a FIFO put in the file's place between the look and the open.
  const FileHandle file(::open((folder_ / kSetupFile).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) throw PeerUnreadable{};
  const std::string bytes = read_bytes(file.get(), 0, kSetupRecordLength);
  if (never_written(bytes)) return;
  contest_name_ = drop_trailing_blanks(decode_setup(bytes).contest_name);
}

bool PeerReader::needs_whole_file(const FileStamp& now) const {
  if (!contact_stamp_) return true;
  const FileStamp& before = *contact_stamp_;
  if (now.device != before.device || now.inode != before.inode) return true;  // replaced
  if (now.size < before.size) return true;                                    // shortened
  // The same length written again: a record was changed in place.
  return now.size == before.size && now.modified_ns != before.modified_ns;
}

bool PeerReader::read_contacts() {
  const std::filesystem::path path = folder_ / kContactFile;
  const std::optional<FileStamp> stamp = stamp_of(path);
  if (stamp == contact_stamp_) return false;
  const std::size_t before = log_.size();
  if (!stamp) {
    // No contact file: a log set up and not yet written to, or a new log whose older files
    // were moved aside.
    contact_stamp_.reset();
    contact_file_ = FileHandle();
    log_.clear();
    records_taken_ = 0;
    note_count(before);
    return before > 0;
  }

  const bool same_file = contact_stamp_ && stamp->device == contact_stamp_->device &&
                         stamp->inode == contact_stamp_->inode;
  FileHandle opened(same_file ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int fd = same_file ? contact_file_.get() : opened.get();
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) throw PeerUnreadable{};
  const FileStamp now{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim)};
  bool changed = false;
  if (needs_whole_file(now)) {
    changed = log_.size() > 0;
    log_.clear();
    records_taken_ = 0;
  }
  const auto whole_records =
      static_cast<int>(std::min<std::int64_t>(now.size / kContactRecordLength, kMaxContacts));
  if (whole_records > records_taken_) {
    const std::string bytes =
        read_bytes(fd, static_cast<std::int64_t>(records_taken_) * kContactRecordLength,
                   static_cast<std::size_t>(whole_records - records_taken_) * kContactRecordLength);
    for (std::size_t at = 0; at + kContactRecordLength <= bytes.size();
         at += kContactRecordLength) {
      const std::string_view record = std::string_view(bytes).substr(at, kContactRecordLength);
      if (!holds_contact(record)) break;  // the end of the log, for now
      log_.add(StationContact::from_record(decode_contact(record)), stored_dupe_key(record));
      ++records_taken_;
      changed = true;
    }
  }
  contact_stamp_ = now;
  if (!same_file) contact_file_ = std::move(opened);
  note_count(before);
  return changed;
}

void PeerReader::note_count(std::size_t before) {
  const std::size_t after = log_.size();
  if (after < before) {
    // A drop after a drop: what it had before the first is what is missing.
    const std::size_t had = loss_ ? std::max(loss_->had, before) : before;
    loss_ = PeerLoss{!contact_stamp_, had, after, ++losses_};
  } else if (loss_ && after >= loss_->had) {
    loss_.reset();  // back to what it had: nothing is missing any more
  } else if (loss_) {
    loss_->has = after;
    loss_->gone = !contact_stamp_;
  }
}

void PeerReader::read_status() {
  const std::filesystem::path path = folder_ / kStatusFile;
  std::optional<FileStamp> stamp;
  try {
    stamp = stamp_of(path);
  } catch (const PeerUnreadable&) {
    return;  // the status is a help to the operator, never a reason to leave a peer out
  }
  if (!stamp || stamp == status_stamp_) return;
  status_stamp_ = stamp;
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  try {
    const std::string bytes = read_bytes(file.get(), 0, kStatusRecordLength);
    if (auto read = decode_status(bytes)) {
      status_ = PeerStatus{std::move(*read), time_point_of(stamp->changed_ns)};
    }
  } catch (const PeerUnreadable&) {
  }
}

bool PeerReader::counts_in_check(std::string_view contest_name) const {
  if (contest_name_) return same_contest(*contest_name_, contest_name);
  return !setup_readable_ && log_.size() > 0;
}

std::optional<std::chrono::system_clock::time_point> PeerReader::last_change() const {
  std::optional<std::int64_t> newest;
  for (const auto& stamp : {setup_stamp_, contact_stamp_}) {
    if (stamp && (!newest || stamp->modified_ns > *newest)) newest = stamp->modified_ns;
  }
  if (!newest) return std::nullopt;
  return time_point_of(*newest);
}

PeerSet::PeerSet(const std::vector<std::filesystem::path>& folders,
                 std::optional<std::filesystem::path> peers_folder,
                 const std::vector<std::filesystem::path>& own_folders)
    : peers_folder_(std::move(peers_folder)) {
  peers_.reserve(folders.size());
  for (const auto& folder : folders) peers_.emplace_back(folder, station_name_for(folder));
  for (const auto& folder : own_folders) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
      known_.emplace_back(static_cast<std::uint64_t>(status.st_dev),
                          static_cast<std::uint64_t>(status.st_ino));
    }
  }
}

void PeerSet::set_contest(std::string_view contest_name, const DupeRule& rule) {
  contest_name_ = drop_trailing_blanks(contest_name);
  rule_ = rule;
  for (PeerReader& peer : peers_) peer.set_rule(rule);
}

void PeerSet::take_new_folders() {
  if (!peers_folder_) return;
  const auto taken = [&](const std::string& name) {
    return std::any_of(peers_.begin(), peers_.end(),
                       [&](const PeerReader& peer) { return peer.name() == name; });
  };
  for (const std::filesystem::path& folder : station_folders_in(*peers_folder_, known_, taken)) {
    PeerReader& peer = peers_.emplace_back(folder, folder.filename().string());
    peer.set_rule(rule_);
  }
}

std::vector<std::filesystem::path> station_folders_in(
    const std::filesystem::path& peers_folder, const std::vector<FolderId>& own,
    const std::function<bool(const std::string&)>& taken) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(peers_folder.c_str())) {  // not there (yet): no station
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.empty() || name.front() == '.') continue;  // ".", "..", and Syncthing's own
      if (!taken(name)) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::filesystem::path> folders;
  for (const std::string& name : names) {
    const std::filesystem::path folder = peers_folder / name;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) continue;
    const FolderId id{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
    if (std::find(own.begin(), own.end(), id) != own.end()) continue;  // this station
    folders.push_back(folder);
  }
  return folders;
}

bool PeerSet::refresh() {
  const std::size_t before = peers_.size();
  take_new_folders();
  bool changed = peers_.size() != before;
  for (PeerReader& peer : peers_) changed = peer.check(contest_name_) || changed;
  return changed;
}

std::optional<PeerMatch> PeerSet::find(std::string_view key) const {
  for (const PeerReader& peer : peers_) {
    if (!peer.counts_in_check(contest_name_)) continue;
    if (const StationContact* contact = peer.log().find(key)) return PeerMatch{&peer, contact};
  }
  return std::nullopt;
}

std::vector<std::string> PeerSet::other_contest_peers() const {
  std::vector<std::string> names;
  for (const PeerReader& peer : peers_) {
    if (peer.state() == PeerState::other_contest) names.push_back(peer.name());
  }
  return names;
}

}  // namespace qvlox
