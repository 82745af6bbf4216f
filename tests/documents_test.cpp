// The documents a newcomer reads first keep up with the tree: the README and
// docs/DEVELOPING.md name every program an install puts in bin/ where they say what
// `make install` installs, and DEVELOPING's map of the code names every folder of the tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/installed_programs.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QVLOX_SOURCE_DIR;

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paragraph of `text` (up to a blank line) that begins with `start`; empty when none does.
std::string paragraph_from(const std::string& text, const std::string& start) {
  const std::size_t begin = text.find("\n" + start);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find("\n\n", begin + 1);
  return text.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

TEST(Documents, ReadmeAndDevelopingNameEachInstalledProgramWhereTheySayWhatIsInstalled) {
  ASSERT_FALSE(testing::installed_programs().empty());
  for (const char* document : {"README.md", "docs/DEVELOPING.md"}) {
    SCOPED_TRACE(document);
    const std::string install = paragraph_from(file_text(kSourceDir / document), "`make install` ");
    ASSERT_FALSE(install.empty()) << "no paragraph begins with `make install`";
    for (const std::string& program : testing::installed_programs()) {
      EXPECT_NE(install.find("`" + program + "`"), std::string::npos)
          << program << " is not named in: " << install;
    }
  }
}

TEST(Documents, DevelopingMapsEveryFolderOfTheTree) {
  const std::string developing = file_text(kSourceDir / "docs/DEVELOPING.md");
  const std::size_t begin = developing.find("\n## The code\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string map = developing.substr(begin, developing.find("\n## ", begin + 1) - begin);
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(kSourceDir)) {
    const std::string name = entry.path().filename().string();
    // Hidden folders and the builds (which .gitignore leaves out) are no part of the map.
    if (!entry.is_directory() || name.starts_with(".") || name.starts_with("build")) continue;
    ++folders;
    EXPECT_NE(map.find("`" + name + "/`"), std::string::npos) << name << "/ is not in the map";
  }
  EXPECT_GE(folders, 10);
}

}  // namespace
}  // namespace qvlox
