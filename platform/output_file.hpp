#pragma once
// A file written whole: readers see the old file or the complete new one, never a part.

#include <string>
#include <string_view>

namespace qvlox {

// Writes `bytes` to a temporary name in the folder of `path`, syncs it and renames it to
// `path`; "-" writes standard output instead. A failure is a RunError with the error number of
// its cause, and leaves no temporary file behind.
void write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace qvlox
