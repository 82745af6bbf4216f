#pragma once
// The folders of a club as the options give them: the peers folder is a folder, a station's
// own drive folder is never also one of its peers, no folder is two peers, and no peer bears
// this station's name. Each would leave stations out, count contacts twice or name one station
// for another.

#include <optional>
#include <string>

#include "platform/options.hpp"

namespace qvlox {

// What is wrong with the club's folders, naming them; nothing when all is well. Folders are
// compared by device and inode, so another path to the same folder (a link, "..") is caught.
std::optional<std::string> club_folder_conflict(const Options& options, Program program);

}  // namespace qvlox
