#pragma once
// What no output of a run may be: a data file of its drives or peers. An export, a summary,
// a printer file or a PDF that is one of them (by its name, through symbolic links or as a
// hard link: the same device and inode), or that bears a data file's name in a drive or peer
// folder, there yet or not, would write over the log or into it. Names are compared
// case-blind: a folder of another system's disk may hold them in either case.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.hpp"

namespace qvlox {

class OutputGuard {
 public:
  OutputGuard() = default;
  // The drive folders of `options` (A to D, mapped or under the home), its peer folders, and
  // the subfolders of its peers folder, those made later included.
  explicit OutputGuard(const Options& options);

  // A folder whose data files no output may be; `owner` names it in messages ("drive A:").
  void add_folder(std::filesystem::path folder, std::string owner);
  // A folder each subfolder of which is such a folder, a peer named by the subfolder's name.
  void add_folder_of_folders(std::filesystem::path folder);

  // Why `output` may not be written ("it is the data file A/QVLOX.DTA of drive A:"), or
  // nothing when it may. "-" is standard output, checked by the file it is open on.
  std::optional<std::string> refusal(const std::string& output) const;

 private:
  struct Folder {
    std::filesystem::path path;
    std::string owner;  // empty: a folder of folders
  };
  std::vector<Folder> folders_;
};

// Whether `name` is the name of one of a log's data files, case-blind.
bool is_data_file_name(std::string_view name);

// The files a printer target writes: none for a command, else the target.
std::vector<std::string> printer_outputs(const Options& options);

// The line that refuses `output` for `reason`.
std::string output_refused(const std::string& output, const std::string& reason);

}  // namespace qvlox
