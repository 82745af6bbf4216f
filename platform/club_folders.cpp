#include "platform/club_folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/peer_reader.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

struct NamedFolder {
  std::string what;  // "drive A:", "the peer folder"
  fs::path path;
};

bool same_folder(const fs::path& one, const fs::path& other) {
  struct stat first {};
  struct stat second {};
  return ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

fs::path drive_folder(const Options& options, std::size_t drive) {
  return options.drives[drive].value_or(options.home /
                                        std::string(1, static_cast<char>('A' + drive)));
}

// The drive folders the program writes or reads as its own: every drive for the log, drive A:
// for the reporter and the board.
std::vector<NamedFolder> own_folders(const Options& options, Program program) {
  std::vector<NamedFolder> own;
  const std::size_t drives = program == Program::log ? options.drives.size() : 1;
  for (std::size_t d = 0; d < drives; ++d) {
    own.push_back(
        {std::string("drive ") + static_cast<char>('A' + d) + ":", drive_folder(options, d)});
  }
  return own;
}

// This station's names: --station, else its drive folder's name; for the log, which picks its
// drive later, the names of the drives mapped on purpose.
std::vector<std::string> own_names(const Options& options, Program program) {
  if (!options.station.empty()) return {options.station};
  if (program != Program::log) return {station_name_for(drive_folder(options, 0))};
  std::vector<std::string> names;
  for (const auto& mapped : options.drives) {
    if (mapped) names.push_back(station_name_for(*mapped));
  }
  return names;
}

}  // namespace

std::optional<std::string> club_folder_conflict(const Options& options, Program program) {
  // Checked once, at the start: a peers folder that goes away later, as a replicated folder
  // may, is followed as it comes back.
  if (options.peers_folder) {
    struct stat status {};
    const std::string folder = options.peers_folder->string();
    if (::stat(folder.c_str(), &status) != 0) {
      return "the peers folder " + folder + " cannot be read: " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
      return "the peers folder " + folder +
             " is not a folder: give the folder that holds the other stations' folders";
    }
  }
  const std::vector<NamedFolder> own = own_folders(options, program);
  const std::vector<std::string> names = own_names(options, program);
  for (std::size_t i = 0; i < options.peers.size(); ++i) {
    const fs::path& peer = options.peers[i];
    for (const NamedFolder& folder : own) {
      if (same_folder(peer, folder.path)) {
        return "the peer folder " + peer.string() + " is the folder of " + folder.what + ", " +
               folder.path.string() + ": a station is not its own peer";
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (same_folder(peer, options.peers[j])) {
        return "the peer folders " + options.peers[j].string() + " and " + peer.string() +
               " are one folder: give each station once";
      }
    }
    const std::string station = station_name_for(peer);
    for (const std::string& name : names) {
      if (station == name) {
        return "the peer folder " + peer.string() + " is named " + station +
               ", as this station is: give this station another name with --station";
      }
    }
  }
  return std::nullopt;
}

}  // namespace qvlox
