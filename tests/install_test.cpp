// make install and make uninstall into a DESTDIR, the installed programs run by their names,
// and the manual pages: formatted by groff without a warning, and documenting every option and
// variable that --help names.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/options.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QVLOX_SOURCE_DIR;
const fs::path kBinaryDir = QVLOX_BINARY_DIR;

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error together
};

Outcome run(const std::string& command) {
  Outcome outcome;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The regular files under `root`, as paths relative to it.
std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvlox-install-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// The build's install_manifest.txt as it was before the test, put back afterwards, so that a
// real install made from this build can still be uninstalled.
class KeptManifest {
 public:
  KeptManifest() {
    if (fs::exists(path_)) saved_ = file_text(path_);
  }
  ~KeptManifest() {
    std::error_code ignored;
    if (!saved_) {
      fs::remove(path_, ignored);
      return;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << *saved_;
  }

 private:
  fs::path path_ = kBinaryDir / "install_manifest.txt";
  std::optional<std::string> saved_;
};

// The make command of `target` for this build. make install builds first; here the build is
// the one this test runs from, so -o all keeps make from configuring and building it again.
std::string make(const std::string& target, const fs::path& destdir, const std::string& prefix) {
  std::string command = "make -s -o all -C " + quoted(kSourceDir) + " " + target +
                        " BUILD=" + quoted(kBinaryDir) + " DESTDIR=" + quoted(destdir);
  if (!prefix.empty()) command += " PREFIX=" + prefix;
  return command;
}

TEST(Install, InstallsProgramsAndPagesUnderThePrefixAndUninstallsThem) {
  struct Case {
    std::string prefix_option;  // empty: the default
    std::string prefix;
  };
  KeptManifest manifest;
  {
    // Before any install there is nothing to uninstall, and make says so.
    std::error_code ignored;
    fs::remove(kBinaryDir / "install_manifest.txt", ignored);
    TemporaryFolder destdir;
    const Outcome uninstall = run(make("uninstall", destdir.path, ""));
    EXPECT_NE(uninstall.status, 0);
    EXPECT_NE(uninstall.output.find("nothing to uninstall"), std::string::npos) << uninstall.output;
  }
  for (const Case& c : {Case{"", "usr/local"}, Case{"/opt/qvlox", "opt/qvlox"}}) {
    SCOPED_TRACE("prefix " + c.prefix);
    TemporaryFolder destdir;
    ASSERT_FALSE(destdir.path.empty());

    const Outcome install = run(make("install", destdir.path, c.prefix_option));
    ASSERT_EQ(install.status, 0) << install.output;
    const std::set<std::string> expected = {c.prefix + "/bin/qvlox-log",
                                            c.prefix + "/bin/qvlox-reporter",
                                            c.prefix + "/bin/qvlox-prn2pdf",
                                            c.prefix + "/bin/qvlox-club",
                                            c.prefix + "/share/man/man1/qvlox-log.1",
                                            c.prefix + "/share/man/man1/qvlox-reporter.1",
                                            c.prefix + "/share/man/man1/qvlox-prn2pdf.1",
                                            c.prefix + "/share/man/man1/qvlox-club.1",
                                            c.prefix + "/share/man/man5/qvlox-files.5"};
    EXPECT_EQ(files_under(destdir.path), expected);
    for (const std::string page :
         {"man1/qvlox-log.1", "man1/qvlox-reporter.1", "man1/qvlox-prn2pdf.1", "man1/qvlox-club.1",
          "man5/qvlox-files.5"}) {
      EXPECT_EQ(file_text(destdir.path / c.prefix / "share/man" / page),
                file_text(kSourceDir / "man" / fs::path(page).filename()));
    }

    // The installed programs run, and name themselves as installed.
    const fs::path bin = destdir.path / c.prefix / "bin";
    for (const std::string program : {"qvlox-log", "qvlox-reporter"}) {
      const Outcome version = run(quoted(bin / program) + " --version");
      EXPECT_EQ(version.status, 0);
      EXPECT_EQ(version.output, program + " (qvlox) 4.0\n");
      const Outcome bad = run(quoted(bin / program) + " --no-such-option");
      EXPECT_EQ(bad.status, 2);
      EXPECT_TRUE(bad.output.starts_with(program + ": unknown option \"--no-such-option\"\n"))
          << bad.output;
      EXPECT_NE(bad.output.find("Usage: " + program + " [OPTION]..."), std::string::npos);
    }

    // The club's set-up names itself as installed, and so names the command to run next.
    const Outcome club = run(quoted(bin / "qvlox-club") + " --help");
    EXPECT_EQ(club.status, 0);
    EXPECT_TRUE(club.output.starts_with("Usage: qvlox-club --device-id")) << club.output;

    const Outcome uninstall = run(make("uninstall", destdir.path, ""));
    ASSERT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_EQ(files_under(destdir.path), std::set<std::string>{});
  }
}

// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The options --help lists: every --name on its lines that begin "  --" (one line may list
// several).
std::set<std::string> usage_options(const std::string& usage) {
  std::set<std::string> options;
  for (const std::string& line : lines_of(usage)) {
    if (!line.starts_with("  --")) continue;
    for (std::size_t at = line.find("--"); at != std::string::npos; at = line.find("--", at)) {
      std::size_t end = at + 2;
      while (end < line.size() &&
             (std::islower(static_cast<unsigned char>(line[end])) || line[end] == '-')) {
        ++end;
      }
      options.insert(line.substr(at, end - at));
      at = end;
    }
  }
  return options;
}

// The options a page's OPTIONS section documents: its lines ".B \-\-name" and ".BI \-\-name".
std::set<std::string> page_options(const std::string& options_section) {
  std::set<std::string> options;
  for (const std::string& line : lines_of(options_section)) {
    const std::size_t start = line.starts_with(".B \\-\\-")    ? 3
                              : line.starts_with(".BI \\-\\-") ? 4
                                                               : 0;
    if (start == 0) continue;
    std::string name;
    for (std::size_t i = start; i < line.size() && line[i] != ' ' && line[i] != '"'; ++i) {
      if (line[i] != '\\') name += line[i];
    }
    options.insert(name);
  }
  return options;
}

// The variables QVLOX_... that `text` names.
std::set<std::string> variables_in(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t at = text.find("QVLOX_"); at != std::string::npos;
       at = text.find("QVLOX_", at + 1)) {
    std::size_t end = at;
    while (end < text.size() &&
           (std::isupper(static_cast<unsigned char>(text[end])) || text[end] == '_')) {
      ++end;
    }
    names.insert(text.substr(at, end - at));
  }
  return names;
}

// The lines of the page's section `name`, up to the next section.
std::string section(const std::string& page, const std::string& name) {
  const std::string heading = ".SH " + name + "\n";
  const std::size_t start = page.find(heading);
  if (start == std::string::npos) return {};
  const std::size_t end = page.find("\n.SH ", start + heading.size());
  const std::size_t body = start + heading.size();
  return page.substr(body, end == std::string::npos ? end : end - body);
}

TEST(ManualPages, FormatWithoutWarningsAndDocumentEveryOptionOfHelp) {
  ASSERT_EQ(run("command -v groff").status, 0) << "groff is not installed";
  for (const auto& [program, which] :
       {std::pair{std::string("qvlox-log"), Program::log},
        std::pair{std::string("qvlox-reporter"), Program::reporter}}) {
    SCOPED_TRACE(program);
    const fs::path page_path = kSourceDir / "man" / (program + ".1");
    const Outcome groff = run("groff -man -ww -z " + quoted(page_path));
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.output, "");

    const std::string page = file_text(page_path);
    for (const std::string name : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT",
                                   "FILES", "PRINTER", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
      EXPECT_NE(section(page, name), "") << "no section " << name;
    }
    const std::string usage = usage_text(which);
    EXPECT_EQ(page_options(section(page, "OPTIONS")), usage_options(usage))
        << "OPTIONS of man/" << program << ".1 and --help differ";
    const std::set<std::string> variables = variables_in(section(page, "ENVIRONMENT"));
    for (const std::string& name : variables_in(usage)) {
      // --help writes the drive variables as one, QVLOX_DRIVE_X.
      if (name == "QVLOX_DRIVE_X") continue;
      EXPECT_TRUE(variables.count(name)) << name << " is not in ENVIRONMENT";
    }
    for (const char drive : {'A', 'B', 'C', 'D'}) {
      EXPECT_TRUE(variables.count(std::string("QVLOX_DRIVE_") + drive));
    }
  }
}

// The converter's page formats without a warning and documents each option of its --help.
TEST(ManualPages, TheConvertersPageDocumentsEveryOptionOfHelp) {
  ASSERT_EQ(run("command -v groff").status, 0) << "groff is not installed";
  const fs::path page_path = kSourceDir / "man" / "qvlox-prn2pdf.1";
  const Outcome groff = run("groff -man -ww -z " + quoted(page_path));
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.output, "");
  const std::string page = file_text(page_path);
  for (const std::string name : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"}) {
    EXPECT_NE(section(page, name), "") << "no section " << name;
  }
  const Outcome help = run(quoted(kBinaryDir / "qvlox-prn2pdf") + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(page_options(section(page, "OPTIONS")), usage_options(help.output));
}

// The club's set-up tool's page documents every option and variable of its --help, and the
// page of the data files formats as cleanly as the others.
TEST(ManualPages, TheClubToolAndDataFilePagesFormatAndDocumentTheHelp) {
  ASSERT_EQ(run("command -v groff").status, 0) << "groff is not installed";
  for (const std::string page : {"qvlox-club.1", "qvlox-files.5"}) {
    SCOPED_TRACE(page);
    const Outcome groff = run("groff -man -ww -z " + quoted(kSourceDir / "man" / page));
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.output, "");
  }
  const std::string page = file_text(kSourceDir / "man" / "qvlox-club.1");
  const Outcome usage = run(quoted(kSourceDir / "tools" / "syncthing-club") + " --help");
  ASSERT_EQ(usage.status, 0);
  EXPECT_EQ(page_options(section(page, "OPTIONS")), usage_options(usage.output));
  const std::set<std::string> variables = variables_in(section(page, "ENVIRONMENT"));
  for (const std::string& name : variables_in(usage.output)) {
    EXPECT_TRUE(variables.count(name)) << name << " is not in ENVIRONMENT";
  }
  const std::string files = file_text(kSourceDir / "man" / "qvlox-files.5");
  for (const std::string name :
       {"DRIVE FOLDERS", "FILES", "CONTACT RECORD", "END-OF-LOG TEST", "SETUP RECORD",
        "FIELD DAY RECORD", "STATION STATUS FILE", "REPLICATION"}) {
    EXPECT_NE(section(files, name), "") << "no section " << name;
  }
}

}  // namespace
}  // namespace qvlox
