#include "platform/folder_peer_logs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/file_handle.hpp"
#include "platform/peer_reader.hpp"
#include "platform/read_outcome.hpp"
#include "platform/read_up_to.hpp"
#include "shared/radio_plan.hpp"

namespace qvlox {
namespace {

ReadProblem problem_of(const std::filesystem::path& path, int error) {
  return ReadProblem{path.string() + ": " + std::strerror(error)};
}

// The whole bytes of a regular file up to `limit`, or nothing when it does not exist.
ReadOutcome<std::optional<std::string>> file_bytes(const std::filesystem::path& path,
                                                   std::size_t limit) {
  // Without blocking: a FIFO or a device in the file's place must not hold the program here.
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    return problem_of(path, errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return problem_of(path, errno);
  if (!S_ISREG(status.st_mode)) return ReadProblem{path.string() + ": not a regular file"};
  std::string bytes(std::min(static_cast<std::size_t>(status.st_size), limit), '\0');
  const ssize_t got = read_up_to(file.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) return problem_of(path, errno);
  bytes.resize(static_cast<std::size_t>(got));  // shortened while read: what is there
  return bytes;
}

ReadOutcome<std::optional<SetupRecord>> setup_of(const std::filesystem::path& folder) {
  auto bytes = file_bytes(folder / kSetupFile, kSetupRecordLength);
  if (!bytes.read()) return std::move(bytes.problem());
  if (!bytes.value() || never_written(*bytes.value())) return std::nullopt;
  return decode_setup(*bytes.value());
}

// The contacts to the last record that holds one, as the log's restore reads them: a damaged
// record before it hides no contact after it.
std::optional<ReadProblem> read_contacts(const std::filesystem::path& folder, PeerLog& log) {
  constexpr auto kWholeLog = static_cast<std::size_t>(kMaxContacts) * kContactRecordLength;
  auto bytes = file_bytes(folder / kContactFile, kWholeLog);
  if (!bytes.read()) return std::move(bytes.problem());
  if (!bytes.value()) return std::nullopt;
  // A last record still on its way (cut short) holds no contact yet: the scan ends before it.
  ContactFileScan scan = scan_contact_records(*bytes.value());
  log.contacts = decode_contacts(*bytes.value(), scan.count);
  log.damaged = std::move(scan.damaged);
  return std::nullopt;
}

// The records of the frequency file. Its frequencies are extra to the log: a file that cannot
// be read is taken as none, and the log is read all the same.
std::string frequencies_of(const std::filesystem::path& folder) {
  constexpr auto kWholeFile = static_cast<std::size_t>(kMaxContacts) * kFrequencyRecordLength;
  auto bytes = file_bytes(folder / kFrequencyFile, kWholeFile);
  return bytes.read() ? std::move(bytes.value()).value_or("") : std::string();
}

// The folder's data files read into `log`; the problem of the first that cannot be read.
std::optional<ReadProblem> read_folder(const std::filesystem::path& folder, PeerLog& log) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return problem_of(folder, errno);
  if (!S_ISDIR(status.st_mode)) return ReadProblem{folder.string() + ": not a folder"};
  auto setup = setup_of(folder);
  if (!setup.read()) return std::move(setup.problem());
  log.setup = std::move(setup.value());
  if (auto problem = read_contacts(folder, log)) return problem;
  log.frequencies = frequencies_of(folder);
  return std::nullopt;
}

// The log of one folder, without the logs set aside in it.
PeerLog read_one_log(const std::filesystem::path& folder, std::string station) {
  PeerLog log;
  if (std::optional<ReadProblem> problem = read_folder(folder, log)) {
    // What was read before the problem is not the station's log: the problem alone is.
    log = PeerLog{};
    log.problem = std::move(problem->text);
  }
  log.station = std::move(station);
  return log;
}

}  // namespace

std::vector<PeerLog> read_set_aside_logs(const std::filesystem::path& folder) {
  std::vector<PeerLog> logs;
  for (const std::filesystem::path& old : set_aside_folders(folder)) {
    logs.push_back(read_one_log(old, old.filename().string()));
  }
  return logs;
}

std::vector<std::filesystem::path> set_aside_folders(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.starts_with(kSetAsidePrefix)) names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::filesystem::path> folders;
  for (const std::string& name : names) {
    struct stat status {};
    // Not through a symbolic link: a set-aside log is a folder of the station's own.
    if (::lstat((folder / name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      folders.push_back(folder / name);
    }
  }
  return folders;
}

PeerLog read_peer_log(const std::filesystem::path& folder, std::string station) {
  PeerLog log = read_one_log(folder, std::move(station));
  log.set_aside = read_set_aside_logs(folder);
  return log;
}

FolderPeerLogs::FolderPeerLogs(std::vector<std::filesystem::path> folders,
                               std::optional<std::filesystem::path> peers_folder,
                               std::optional<std::filesystem::path> own_folder)
    : folders_(std::move(folders)),
      peers_folder_(std::move(peers_folder)),
      own_folder_(std::move(own_folder)) {}

std::vector<PeerLog> FolderPeerLogs::own_set_aside() {
  if (!own_folder_) return {};
  return read_set_aside_logs(*own_folder_);
}

std::vector<PeerLog> FolderPeerLogs::read() {
  std::vector<PeerLog> logs;
  logs.reserve(folders_.size());
  for (const auto& folder : folders_)
    logs.push_back(read_peer_log(folder, station_name_for(folder)));
  if (!peers_folder_) return logs;

  std::vector<FolderId> own;
  struct stat status {};
  if (own_folder_ && ::stat(own_folder_->c_str(), &status) == 0) {
    own.emplace_back(static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino));
  }
  const std::size_t given = logs.size();
  const auto taken = [&](const std::string& name) {
    return std::any_of(logs.begin(), logs.begin() + static_cast<std::ptrdiff_t>(given),
                       [&](const PeerLog& log) { return log.station == name; });
  };
  for (const std::filesystem::path& folder : station_folders_in(*peers_folder_, own, taken)) {
    logs.push_back(read_peer_log(folder, folder.filename().string()));
  }
  return logs;
}

}  // namespace qvlox
