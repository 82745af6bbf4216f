/*
 * Keeps a run from writing over the station's or its peers' log files. The constructor turns the
 * options into a list of folders, and refusal holds one output against that list in two passes:
 * first by file identity, which catches a data file that exists under whatever path, then by name
 * and folder, which catches one not made yet. Folders are compared on disk where possible and by
 * resolved path otherwise. The list keeps a folder of folders unexpanded, so its subfolders are
 * looked up afresh on each call.
 */
#include "platform/output_guard.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <utility>

#include "output/output_file.hpp"
#include "platform/peer_reader.hpp"
#include "platform/wsjtx_link.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "shared/station_status.hpp"

namespace qvlox {
namespace fs = std::filesystem;
namespace {

// Entries must be in upper case: is_data_file_name raises only the name it is given, so an entry
// with a small letter would never match.
constexpr std::array<std::string_view, 6> kDataFiles{
    kContactFile, kSetupFile, kFieldDayFile, kStatusFile, kFrequencyFile, kWsjtxJournalFile};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `path` made absolute with its links resolved as far as it is there.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path full = fs::weakly_canonical(fs::absolute(path, error), error);
  // A path that cannot be resolved is compared by its spelling, with "." and ".." folded away.
  return error ? path.lexically_normal() : full;
}

// Whether two folders are one: by device and inode when both are there, else by their paths.
bool same_folder(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return same_file(sa, sb);
  return resolved(a) == resolved(b);
}

// The folders a folder of folders holds now.
std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  // A folder that is missing or fails partway gives what was found so far, perhaps nothing. Links
  // to folders count, since is_directory follows them.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind)) found.push_back(it->path());
  }
  return found;
}

}  // namespace

bool is_data_file_name(std::string_view name) {
  return std::any_of(kDataFiles.begin(), kDataFiles.end(), [name](std::string_view data) {
    // The four-iterator equal also compares lengths, so a name that only begins like a data file's
    // does not match. The cast is needed because toupper is undefined for negative char values.
    return std::equal(name.begin(), name.end(), data.begin(), data.end(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == b;
    });
  });
}

OutputGuard::OutputGuard(const Options& options) {
  // Index 1 with no mapping and a home of /q gives the folder /q/B, owned by "drive B:".
  for (std::size_t d = 0; d < options.drives.size(); ++d) {
    const char letter = static_cast<char>('A' + d);
    add_folder(options.drives[d].value_or(options.home / std::string(1, letter)),
               std::string("drive ") + letter + ":");
  }
  for (const fs::path& peer : options.peers) add_folder(peer, "the peer " + station_name_for(peer));
  if (options.peers_folder) add_folder_of_folders(*options.peers_folder);
}

// The owner must not be empty: refusal takes an entry with an empty owner for a folder of folders
// and would look only in its subfolders.
void OutputGuard::add_folder(fs::path folder, std::string owner) {
  folders_.push_back({std::move(folder), std::move(owner)});
}

void OutputGuard::add_folder_of_folders(fs::path folder) {
  folders_.push_back({std::move(folder), {}});
}

std::optional<std::string> OutputGuard::refusal(const std::string& output) const {
  // Every folder the data files may be in now, with its owner's name.
  std::vector<std::pair<fs::path, std::string>> folders;
  for (const Folder& folder : folders_) {
    if (!folder.owner.empty()) {
      folders.emplace_back(folder.path, folder.owner);
      continue;
    }
    for (const fs::path& sub : subfolders(folder.path)) {
      folders.emplace_back(sub, "the peer " + station_name_for(sub));
    }
  }

  // The same file as a data file that is there, however it is reached.
  const bool standard_output = output == "-";
  struct stat out {};
  // Standard output has no path, so its descriptor is looked at instead; this finds a data file
  // the shell redirected it to. Terminals, pipes and devices fail the regular file test below and
  // skip this pass.
  const bool there =
      standard_output ? ::fstat(STDOUT_FILENO, &out) == 0 : ::stat(output.c_str(), &out) == 0;
  if (there && S_ISREG(out.st_mode)) {
    for (const auto& [folder, owner] : folders) {
      for (std::string_view name : kDataFiles) {
        const fs::path file = folder / name;
        struct stat data {};
        if (::stat(file.c_str(), &data) == 0 && same_file(data, out)) {
          return "it is the data file " + file.string() + " of " + owner;
        }
      }
    }
  }
  if (standard_output) return std::nullopt;

  // A data file's name in such a folder, there or not: the name the links end at.
  int ignored = 0;
  const fs::path end = end_of_links(output, ignored);
  if (!is_data_file_name(end.filename().string())) return std::nullopt;
  // A bare name such as QVLOX.DTA has an empty parent, which stands for the current folder.
  const fs::path parent = end.has_parent_path() ? end.parent_path() : fs::path(".");
  for (const auto& [folder, owner] : folders) {
    if (same_folder(parent, folder)) {
      return "it is named as a data file in the folder " + folder.string() + " of " + owner;
    }
  }
  // A subfolder not made yet is missing from the list above, so the parent's own parent is tried.
  // With the peers folder /p, the output /p/NEW/QVLOX.DTA has the parent /p/NEW, whose parent is
  // /p, and is refused. Resolving first makes a relative path absolute, so that there is a parent
  // to take.
  for (const Folder& folder : folders_) {
    if (folder.owner.empty() && same_folder(resolved(parent).parent_path(), folder.path)) {
      return "it is named as a data file in the peer folder " + parent.string();
    }
  }
  return std::nullopt;
}

std::vector<std::string> printer_outputs(const Options& options) {
  if (options.printer.starts_with('|')) return {};
  return {options.printer};
}

// The text says nothing was written, so the check must come before the first byte goes out.
std::string output_refused(const std::string& output, const std::string& reason) {
  const std::string name = output == "-" ? std::string("standard output") : output;
  return "cannot write " + name + ": " + reason + "; nothing was written";
}

}  // namespace qvlox
