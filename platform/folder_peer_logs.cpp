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
#include "platform/read_up_to.hpp"
#include "shared/radio_plan.hpp"

namespace qvlox {
namespace {

// A folder or file of a peer that cannot be read, and why.
struct Unreadable {
  std::string problem;
};

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
  throw Unreadable{path.string() + ": " + std::strerror(error)};
}

// The whole bytes of a regular file up to `limit`, or nothing when it does not exist.
std::optional<std::string> file_bytes(const std::filesystem::path& path, std::size_t limit) {
  // Without blocking: a FIFO or a device in the file's place must not hold the program here.
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail(path, errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) fail(path, errno);
  if (!S_ISREG(status.st_mode)) throw Unreadable{path.string() + ": not a regular file"};
  std::string bytes(std::min(static_cast<std::size_t>(status.st_size), limit), '\0');
  const ssize_t got = read_up_to(file.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) fail(path, errno);
  bytes.resize(static_cast<std::size_t>(got));  // shortened while read: what is there
  return bytes;
}

std::optional<SetupRecord> setup_of(const std::filesystem::path& folder) {
  const auto bytes = file_bytes(folder / kSetupFile, kSetupRecordLength);
  if (!bytes || never_written(*bytes)) {
    return std::nullopt;
  }
  return decode_setup(*bytes);
}

// The contacts of the whole records up to the end of the log.
// The contacts to the last record that holds one, as the log's restore reads them: a damaged
// record before it hides no contact after it.
void read_contacts(const std::filesystem::path& folder, PeerLog& log) {
  constexpr auto kWholeLog = static_cast<std::size_t>(kMaxContacts) * kContactRecordLength;
  const auto bytes = file_bytes(folder / kContactFile, kWholeLog);
  if (!bytes) return;
  // Whole records only: a last record still on its way holds no contact yet.
  const std::string_view whole = std::string_view(*bytes).substr(
      0, bytes->size() / kContactRecordLength * kContactRecordLength);
  ContactFileScan scan = scan_contact_records(whole);
  log.contacts.reserve(static_cast<std::size_t>(scan.count));
  for (int n = 0; n < scan.count; ++n) {
    log.contacts.push_back(decode_contact(
        whole.substr(static_cast<std::size_t>(n) * kContactRecordLength, kContactRecordLength)));
  }
  log.damaged = std::move(scan.damaged);
}

// The records of the frequency file. Its frequencies are extra to the log: a file that cannot
// be read is taken as none, and the log is read all the same.
std::string frequencies_of(const std::filesystem::path& folder) {
  constexpr auto kWholeFile = static_cast<std::size_t>(kMaxContacts) * kFrequencyRecordLength;
  try {
    return file_bytes(folder / kFrequencyFile, kWholeFile).value_or("");
  } catch (const Unreadable&) {
    return {};
  }
}

}  // namespace

PeerLog read_peer_log(const std::filesystem::path& folder, std::string station) {
  PeerLog log;
  log.station = std::move(station);
  try {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) fail(folder, errno);
    if (!S_ISDIR(status.st_mode)) throw Unreadable{folder.string() + ": not a folder"};
    log.setup = setup_of(folder);
    read_contacts(folder, log);
    log.frequencies = frequencies_of(folder);
  } catch (const Unreadable& unreadable) {
    log.problem = unreadable.problem;
    log.setup.reset();
    log.contacts.clear();
    log.damaged.clear();
  }
  return log;
}

FolderPeerLogs::FolderPeerLogs(std::vector<std::filesystem::path> folders,
                               std::optional<std::filesystem::path> peers_folder,
                               std::optional<std::filesystem::path> own_folder)
    : folders_(std::move(folders)),
      peers_folder_(std::move(peers_folder)),
      own_folder_(std::move(own_folder)) {}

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
