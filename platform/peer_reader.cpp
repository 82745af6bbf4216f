#include "platform/peer_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/read_up_to.hpp"
#include "shared/contact_order.hpp"
#include "shared/contest_name.hpp"
#include "shared/records.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox {
namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::chrono::system_clock::time_point time_point_of(std::int64_t ns) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::nanoseconds(ns)));
}

// Up to `length` bytes from `offset`, read into `buffer`; fewer when the file ends first.
ReadOutcome<std::string_view> read_into(int fd, std::int64_t offset, std::size_t length,
                                        std::string& buffer) {
  // The buffer only grows: a check that reuses it writes no bytes but those read.
  if (buffer.size() < length) buffer.resize(length);
  const ssize_t got = read_up_to(fd, buffer.data(), length, static_cast<off_t>(offset));
  if (got < 0) return ReadProblem{};
  return std::string_view(buffer.data(), static_cast<std::size_t>(got));
}

ReadOutcome<std::string> read_bytes(int fd, std::int64_t offset, std::size_t length) {
  std::string bytes;
  const ReadOutcome<std::string_view> got = read_into(fd, offset, length, bytes);
  if (!got.read()) return ReadProblem{};
  bytes.resize(got.value().size());
  return bytes;
}

// The records of a contact file as read by this thread's last check, and those of the file it
// replaced: kept between checks, so that a check reads into memory already in place.
std::string& new_records_buffer() {
  thread_local std::string bytes;
  return bytes;
}
std::string& old_records_buffer() {
  thread_local std::string bytes;
  return bytes;
}

// Closes the contact files given up, away from the duplicate check: the last close of a file
// replaced or deleted at a peer frees its blocks, which takes the file system longer than
// reading the file in its place. One thread, its signals blocked, lives as long as the
// process; a process forked from this one closes at once.
class FileCloser {
 public:
  static FileCloser& instance() {
    static FileCloser* const closer = new FileCloser;  // never destroyed: the thread may run
    return *closer;
  }
  void close_later(FileHandle file) {
    if (file.get() < 0) return;
    if (::getpid() != owner_) return;  // a forked process: `file` closes here, now
    const std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
      sigset_t all;
      sigset_t before;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &before);
      thread_ = std::thread([this] { run(); });
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    files_.push_back(std::move(file));
    wake_.notify_one();
  }

 private:
  FileCloser() = default;
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !files_.empty(); });
      std::vector<FileHandle> closing = std::move(files_);
      files_.clear();
      lock.unlock();
      closing.clear();
      lock.lock();
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<FileHandle> files_;
  std::thread thread_;
};

constexpr auto kRecordLength = static_cast<std::size_t>(kContactRecordLength);
// Records compared at once with those read before: most of a file replaced is as it was.
constexpr std::size_t kCompareBlock = 48;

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

ReadOutcome<std::optional<PeerReader::FileStamp>> PeerReader::stamp_of(
    const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return ReadProblem{};
  }
  if (!S_ISREG(status.st_mode)) return ReadProblem{};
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
    // A setup that cannot be read leaves the contacts to be read: they still count.
    if (read_setup()) {
      setup_stamp_.reset();
      contest_name_.reset();
      setup_readable_ = false;
    } else {
      setup_readable_ = contest_name_.has_value();
    }
    read_status();
    if (const ReadOutcome<bool> contacts = read_contacts(); !contacts.read()) {
      state_ = PeerState::unreachable;
    } else {
      // Counted after both files: a setup gone with the contacts forgets them on its own.
      contacts_changed = note_count() || contacts.value();
      if (contest_name_) {
        state_ = same_contest(*contest_name_, contest_name) ? PeerState::following
                                                            : PeerState::other_contest;
      } else {
        state_ = log_.size() > 0 ? PeerState::setup_missing : PeerState::no_log;
      }
    }
  }
  return state_ != state_before || contacts_changed;
}

std::optional<ReadProblem> PeerReader::read_setup() {
  ReadOutcome<std::optional<FileStamp>> stamp = stamp_of(folder_ / kSetupFile);
  if (!stamp.read()) return std::move(stamp.problem());
  if (stamp.value() == setup_stamp_) return std::nullopt;
  setup_stamp_ = stamp.value();
  contest_name_.reset();
  if (!setup_stamp_) {
    take_setup_year(std::nullopt);
    return std::nullopt;
  }

  // Without blocking: a FIFO put in the file's place between the look and the open.
  const FileHandle file(::open((folder_ / kSetupFile).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return ReadProblem{};
  ReadOutcome<std::string> bytes = read_bytes(file.get(), 0, kSetupRecordLength);
  if (!bytes.read()) return std::move(bytes.problem());
  if (never_written(bytes.value())) {
    take_setup_year(std::nullopt);
    return std::nullopt;
  }
  const SetupRecord setup = decode_setup(bytes.value());
  contest_name_ = drop_trailing_blanks(setup.contest_name);
  take_setup_year(setup_year_of(setup));
  return std::nullopt;
}

void PeerReader::take_setup_year(std::optional<int> year) {
  if (year == setup_year_) return;
  setup_year_ = year;
  // The moments of the contacts held were read against the year before: they are read again,
  // from the whole file, by the reading of the contacts that follows.
  if (records_taken_ == 0) return;
  forget_contacts();
}

// Nothing of the contact file is held: the next reading takes it whole.
void PeerReader::forget_contacts() {
  log_.clear();
  records_taken_ = 0;
  contact_stamp_.reset();
  FileCloser::instance().close_later(std::move(contact_file_));
}

bool PeerReader::needs_whole_file(const FileStamp& now) const {
  if (!contact_stamp_) return true;
  const FileStamp& before = *contact_stamp_;
  if (now.device != before.device || now.inode != before.inode) return true;  // replaced
  if (now.size < before.size) return true;                                    // shortened
  // The same length written again: a record was changed in place.
  return now.size == before.size && now.modified_ns != before.modified_ns;
}

bool PeerReader::held_file_unchanged() const {
  struct stat status {};
  if (!contact_stamp_ || contact_file_.get() < 0 || ::fstat(contact_file_.get(), &status) != 0) {
    return false;
  }
  return static_cast<std::int64_t>(status.st_size) == contact_stamp_->size &&
         nanoseconds(status.st_mtim) == contact_stamp_->modified_ns;
}

ReadOutcome<bool> PeerReader::read_contacts() {
  const std::filesystem::path path = folder_ / kContactFile;
  ReadOutcome<std::optional<FileStamp>> looked = stamp_of(path);
  if (!looked.read()) return std::move(looked.problem());
  const std::optional<FileStamp>& stamp = looked.value();
  if (stamp == contact_stamp_) return false;
  const std::size_t before = log_.size();
  if (!stamp) {
    // No contact file: a log set up and not yet written to, or a new log whose older files
    // were moved aside.
    forget_contacts();
    return before > 0;
  }

  const bool same_file = contact_stamp_ && stamp->device == contact_stamp_->device &&
                         stamp->inode == contact_stamp_->inode;
  FileHandle opened(same_file ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  const int fd = same_file ? contact_file_.get() : opened.get();
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return ReadProblem{};
  const FileStamp now{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim)};
  const auto whole_records =
      static_cast<int>(std::min<std::int64_t>(now.size / kContactRecordLength, kMaxContacts));
  bool changed = false;
  ReadOutcome<bool> taken = false;
  if (!needs_whole_file(now)) {
    // Grown in place: the records after those taken.
    taken = take_records(fd, records_taken_, whole_records, false);
  } else if (!same_file && held_file_unchanged()) {
    // Replaced: what it holds as the file before held it is taken already.
    taken = take_records(fd, 0, whole_records, true);
  } else {
    changed = log_.size() > 0;
    log_.clear();
    records_taken_ = 0;
    taken = take_records(fd, 0, whole_records, false);
  }
  if (!taken.read()) return std::move(taken.problem());
  changed = taken.value() || changed;
  contact_stamp_ = now;
  if (!same_file) {
    FileCloser::instance().close_later(std::exchange(contact_file_, std::move(opened)));
  }
  return changed;
}

// The records are read as every data file is (read_up_to) and end where every reader of a
// contact file ends the log (contact_log_count). What is its own: only the records after those
// taken are read, into a buffer kept between checks; a replaced file is compared block by block
// with the one held open; and each record leaves only its key's hash and its moment, where the
// whole-file readers decode every record.
ReadOutcome<bool> PeerReader::take_records(int fd, int from, int to, bool compare) {
  std::string_view fresh;
  if (to > from) {
    const ReadOutcome<std::string_view> read =
        read_into(fd, static_cast<std::int64_t>(from) * kContactRecordLength,
                  static_cast<std::size_t>(to - from) * kRecordLength, new_records_buffer());
    if (!read.read()) return ReadProblem{};
    // Whole records only: a file cut shorter while read ends at its last whole record.
    fresh = read.value().substr(0, read.value().size() / kRecordLength * kRecordLength);
  }
  // The log runs to the last record that holds a contact, as a restore of the own log reads
  // it; the records after it are not yet the log's.
  const int count = from + contact_log_count(fresh);
  std::string_view held;
  if (compare && records_taken_ > 0) {
    const ReadOutcome<std::string_view> read =
        read_into(contact_file_.get(), 0, static_cast<std::size_t>(records_taken_) * kRecordLength,
                  old_records_buffer());
    if (!read.read()) return ReadProblem{};
    held = read.value();
  }
  const std::size_t held_records = held.size() / kRecordLength;

  bool changed = false;
  if (count < records_taken_) {
    log_.keep(static_cast<std::size_t>(count));
    changed = true;
  }
  log_.reserve(static_cast<std::size_t>(count));
  const auto record_at = [&](std::size_t n) {
    return fresh.substr((n - static_cast<std::size_t>(from)) * kRecordLength, kRecordLength);
  };
  const auto end = static_cast<std::size_t>(count);
  for (auto n = static_cast<std::size_t>(from); n < end;) {
    const std::size_t span = std::min(kCompareBlock, end - n);
    // A block of records as they were before is passed over whole.
    if (n + span <= held_records &&
        fresh.substr((n - static_cast<std::size_t>(from)) * kRecordLength, span * kRecordLength) ==
            held.substr(n * kRecordLength, span * kRecordLength)) {
      n += span;
      continue;
    }
    for (const std::size_t block_end = n + span; n < block_end; ++n) {
      const std::string_view record = record_at(n);
      if (n < held_records && record == held.substr(n * kRecordLength, kRecordLength)) continue;
      if (holds_contact(record)) {
        // A deleted entry counts as a record but makes no call worked before.
        const ContactRecord contact = decode_contact(record);
        const bool deleted = deleted_entry(contact);
        log_.put(n + 1, deleted ? std::nullopt : std::optional(station_contact_key(rule_, contact)),
                 contact_moment(contact.date, contact.time, setup_year_), deleted);
      } else {
        log_.put(n + 1, std::nullopt, kUnknownMoment);  // damaged: counted, no contact
      }
      changed = true;
    }
  }
  records_taken_ = count;
  return changed;
}

void PeerReader::set_rule(const DupeRule& rule) {
  if (rule == rule_) return;
  rule_ = rule;
  if (records_taken_ == 0) return;
  // Every key made again from the records of the file last read.
  if (held_file_unchanged()) {
    const int taken = records_taken_;
    log_.clear();
    records_taken_ = 0;
    if (take_records(contact_file_.get(), 0, taken, false).read() && records_taken_ == taken) {
      return;
    }
  }
  // The file last read cannot give them: the next check reads the file whole.
  forget_contacts();
}

std::optional<ContactRecord> PeerReader::held_record(std::size_t number) const {
  if (number < 1 || number > log_.size() || contact_file_.get() < 0) return std::nullopt;
  const ReadOutcome<std::string> bytes =
      read_bytes(contact_file_.get(), static_cast<std::int64_t>(number - 1) * kContactRecordLength,
                 kRecordLength);
  if (!bytes.read() || bytes.value().size() != kRecordLength || !holds_contact(bytes.value())) {
    return std::nullopt;
  }
  return decode_contact(bytes.value());
}

std::optional<StationContact> PeerReader::last_contact() const {
  return contact(log_.size());
}

std::optional<StationContact> PeerReader::contact(std::size_t number) const {
  if (number == 0 || number > log_.size()) return std::nullopt;
  if (const std::optional<ContactRecord> record = held_record(number)) {
    return StationContact::from_record(*record);
  }
  return std::nullopt;
}

std::optional<PeerMatch> PeerReader::earliest(std::string_view key) const {
  const std::vector<StationLog::Candidate> candidates = log_.candidates(key);
  for (const StationLog::Candidate& candidate : candidates) {
    const std::optional<ContactRecord> record = held_record(candidate.number);
    // A record that cannot be read again is taken on its hash alone.
    if (record && station_contact_key(rule_, *record) != key) continue;  // another key's hash
    return PeerMatch{this, candidate.number, candidate.moment,
                     record ? std::optional(StationContact::from_record(*record)) : std::nullopt};
  }
  return std::nullopt;
}

bool PeerReader::note_count() {
  const std::size_t before = counted_;
  const std::size_t after = log_.size();
  counted_ = after;
  if (after < before) {
    // A drop after a drop: what it had before the first is what is missing.
    const std::size_t had = loss_ ? std::max(loss_->had, before) : before;
    loss_ = PeerLoss{log_gone(), had, after, ++losses_};
  } else if (loss_ && after >= loss_->had) {
    loss_.reset();  // back to what it had: nothing is missing any more
  } else if (loss_) {
    loss_->has = after;
    loss_->gone = log_gone();
  }
  return after != before;
}

bool PeerReader::log_gone() const {
  if (contact_stamp_) return false;
  // A new log moves the older one into an OLD- folder beside its files: that log was replaced.
  bool set_aside = false;
  if (DIR* dir = ::opendir(folder_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      struct stat status {};
      if (name.starts_with(kSetAsidePrefix) && ::stat((folder_ / name).c_str(), &status) == 0 &&
          S_ISDIR(status.st_mode)) {
        set_aside = true;
        break;
      }
    }
    ::closedir(dir);
  }
  return !set_aside;
}

void PeerReader::read_status() {
  const std::filesystem::path path = folder_ / kStatusFile;
  const ReadOutcome<std::optional<FileStamp>> looked = stamp_of(path);
  // A status that cannot be read is passed over: it is a help to the operator, never a reason
  // to leave a peer out.
  if (!looked.read()) return;
  const std::optional<FileStamp>& stamp = looked.value();
  if (!stamp || stamp == status_stamp_) return;
  status_stamp_ = stamp;
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  const ReadOutcome<std::string> bytes = read_bytes(file.get(), 0, kStatusRecordLength);
  if (!bytes.read()) return;
  if (auto read = decode_status(bytes.value())) {
    status_ = PeerStatus{std::move(*read), time_point_of(stamp->changed_ns)};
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
  std::optional<PeerMatch> first;
  for (const PeerReader& peer : peers_) {
    if (!peer.counts_in_check(contest_name_)) continue;
    std::optional<PeerMatch> match = peer.earliest(key);
    if (match && (!first || logged_before({match->moment, peer.name(), match->number},
                                          {first->moment, first->peer->name(), first->number}))) {
      first = std::move(match);
    }
  }
  return first;
}

std::vector<std::string> PeerSet::other_contest_peers() const {
  std::vector<std::string> names;
  for (const PeerReader& peer : peers_) {
    if (peer.state() == PeerState::other_contest) names.push_back(peer.name());
  }
  return names;
}

}  // namespace qvlox
