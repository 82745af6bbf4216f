// make install and make uninstall into a DESTDIR, the installed programs run by their names;
// make deb: the package checked by dpkg-deb and lintian and unpacked into a scratch root, where
// its programs run; and the manual pages: formatted by groff without a warning, and documenting
// every option and variable that --help names.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board_options.hpp"
#include "log/log_options.hpp"
#include "platform/options.hpp"
#include "reporter/reporter_options.hpp"
#include "shared/records.hpp"
#include "shared/version.hpp"
#include "tests/installed_programs.hpp"
#include "tests/processes.hpp"
#include "tests/reporter_test_kit.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QVLOX_SOURCE_DIR;
const fs::path kBinaryDir = QVLOX_BINARY_DIR;

using testing::quoted;

// A command's standard output and standard error together, and its exit status.
testing::CommandResult run(const std::string& command) {
  return testing::run_command(command + " 2>&1");
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text of a gzipped file.
std::string gzip_text(const fs::path& path) {
  return run("gzip -dc " + quoted(path)).out;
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

// The make command of `target` with this build as the release build. make install and make
// deb build first; here the build is the one this test runs from, so -o release keeps make from
// configuring and building it again.
std::string make(const std::string& target, const std::string& variables) {
  return "make -s -o release -C " + quoted(kSourceDir) + " " + target +
         " RELEASE_BUILD=" + quoted(kBinaryDir) + " " + variables;
}

std::string make(const std::string& target, const fs::path& destdir, const std::string& prefix) {
  std::string variables = "DESTDIR=" + quoted(destdir);
  if (!prefix.empty()) variables += " PREFIX=" + prefix;
  return make(target, variables);
}

const std::string kVersion(kQvloxVersion);

// The manual pages of man/, by file name.
std::vector<std::string> manual_pages() {
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(kSourceDir / "man")) {
    pages.push_back(entry.path().filename().string());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// The documents of docs/, by file name.
std::vector<std::string> documents() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kSourceDir / "docs")) {
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  }
  return names;
}

// What an install puts under `prefix`: the programs of the list, every manual page gzipped, the
// copyright, the changelog and the documents of docs/ gzipped.
std::set<std::string> installed_files(const std::string& prefix) {
  std::set<std::string> files = {prefix + "/share/doc/qvlox/copyright",
                                 prefix + "/share/doc/qvlox/changelog.gz"};
  for (const std::string& program : testing::installed_programs()) {
    files.insert(prefix + "/bin/" + program);
  }
  for (const std::string& page : manual_pages()) {
    files.insert(prefix + "/share/man/man" + page.substr(page.size() - 1) + "/" + page + ".gz");
  }
  for (const std::string& document : documents()) {
    files.insert(prefix + "/share/doc/qvlox/" + document + ".gz");
  }
  return files;
}

// A manual page of man/, as the build installs it and a checkout's man shows it.
std::string source_page(const std::string& page) {
  return file_text(kSourceDir / "man" / page);
}

// Every folder under `root`, as paths relative to it.
std::set<std::string> folders_under(const fs::path& root) {
  std::set<std::string> folders;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) folders.insert(fs::relative(entry.path(), root).string());
  }
  return folders;
}

TEST(Install, InstallsProgramsAndPagesUnderThePrefixAndUninstallsThem) {
  struct Case {
    std::string prefix_option;  // empty: the default
    std::string prefix;
    bool other_folder;  // a folder of the destination's own, beside the install's
  };
  KeptManifest manifest;
  {
    // Before any install there is nothing to uninstall, and make says so.
    std::error_code ignored;
    fs::remove(kBinaryDir / "install_manifest.txt", ignored);
    TemporaryFolder destdir;
    const testing::CommandResult uninstall = run(make("uninstall", destdir.path, ""));
    EXPECT_NE(uninstall.status, 0);
    EXPECT_NE(uninstall.out.find("nothing to uninstall"), std::string::npos) << uninstall.out;
  }
  for (const Case& c : {Case{"", "usr/local", true}, Case{"/opt/qvlox", "opt/qvlox", false}}) {
    SCOPED_TRACE("prefix " + c.prefix);
    TemporaryFolder destdir;
    ASSERT_FALSE(destdir.path.empty());

    const testing::CommandResult install = run(make("install", destdir.path, c.prefix_option));
    ASSERT_EQ(install.status, 0) << install.out;
    EXPECT_EQ(files_under(destdir.path), installed_files(c.prefix));
    for (const std::string& page : manual_pages()) {
      const fs::path installed =
          destdir.path / c.prefix / "share/man" / ("man" + page.substr(page.size() - 1)) / page;
      EXPECT_EQ(gzip_text(installed.string() + ".gz"), source_page(page));
    }
    for (const std::string& document : documents()) {
      EXPECT_EQ(gzip_text(destdir.path / c.prefix / "share/doc/qvlox" / (document + ".gz")),
                file_text(kSourceDir / "docs" / document));
    }

    // The installed programs run, and name themselves as installed.
    const fs::path bin = destdir.path / c.prefix / "bin";
    for (const std::string program : {"qvlox-log", "qvlox-reporter", "qvlox-board"}) {
      const testing::CommandResult version = run(quoted(bin / program) + " --version");
      EXPECT_EQ(version.status, 0);
      EXPECT_EQ(version.out, version_text(program));
      // Installed programs are stripped.
      EXPECT_EQ(run("file -b " + quoted(bin / program)).out.find("not stripped"),
                std::string::npos);
      const testing::CommandResult bad = run(quoted(bin / program) + " --no-such-option");
      EXPECT_EQ(bad.status, 2);
      EXPECT_EQ(bad.out,
                program + ": unknown option \"--no-such-option\"\nTry '" + program + " --help'.\n");
    }

    // qvlox-club, installed and in the checkout, gives the same --version and bug address.
    for (const fs::path& club : {bin / "qvlox-club", kSourceDir / "tools/syncthing-club"}) {
      const testing::CommandResult version = run(quoted(club) + " --version");
      EXPECT_EQ(version.status, 0);
      EXPECT_EQ(version.out, version_text(club.filename().string()));
      EXPECT_TRUE(run(quoted(club) + " --help").out.ends_with("\n" + std::string(kReportBugs)));
    }

    // A folder beside the install's is left, and so are the folders that hold it.
    if (c.other_folder) fs::create_directories(destdir.path / c.prefix / "share/other");
    const testing::CommandResult uninstall = run(make("uninstall", destdir.path, ""));
    ASSERT_EQ(uninstall.status, 0) << uninstall.out;
    // No folder of the install is left empty.
    const std::set<std::string> left =
        c.other_folder
            ? std::set<std::string>{"usr", c.prefix, c.prefix + "/share", c.prefix + "/share/other"}
            : std::set<std::string>{};
    EXPECT_EQ(folders_under(destdir.path), left);
  }
}

// Without DESTDIR the uninstall removes the folders it empties up to the install's prefix, the
// prefix included, and nothing above it.
TEST(Install, UninstallWithoutDestdirKeepsWhatHoldsThePrefix) {
  TemporaryFolder root;
  ASSERT_FALSE(root.path.empty());
  const fs::path prefix = root.path / "opt/qvlox";
  const std::vector<fs::path> installed = {prefix / "bin/qvlox-log",
                                           prefix / "share/doc/qvlox/copyright"};
  std::ofstream manifest(root.path / "install_manifest.txt");
  for (const fs::path& file : installed) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    manifest << file.string() << "\n";
  }
  manifest.close();
  const testing::CommandResult uninstall =
      run("env -u DESTDIR cmake -DMANIFEST=" + quoted(root.path / "install_manifest.txt") + " -P " +
          quoted(kSourceDir / "cmake/uninstall.cmake"));
  ASSERT_EQ(uninstall.status, 0) << uninstall.out;
  EXPECT_EQ(folders_under(root.path), std::set<std::string>{"opt"});
}

// The value of the control field `name` of the package `deb`.
std::string deb_field(const fs::path& deb, const std::string& name) {
  std::string value = run("dpkg-deb --field " + quoted(deb) + " " + name).out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST(Package, BuildsADebThatLintianAcceptsAndThatRunsFromAScratchRoot) {
  TemporaryFolder work;
  ASSERT_FALSE(work.path.empty());
  const testing::CommandResult deb_run = run(make("deb", "DEB_DIR=" + quoted(work.path)));
  ASSERT_EQ(deb_run.status, 0) << deb_run.out;
  const std::string arch = run("dpkg --print-architecture").out;
  const fs::path deb =
      work.path / ("qvlox_" + kVersion + "_" + arch.substr(0, arch.size() - 1) + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << deb_run.out;
  EXPECT_EQ(files_under(work.path), std::set<std::string>{deb.filename().string()});

  EXPECT_EQ(deb_field(deb, "Package"), "qvlox");
  EXPECT_EQ(deb_field(deb, "Version"), kVersion);
  EXPECT_EQ(deb_field(deb, "Section"), "hamradio");
  // Hamlib is loaded only for a radio, and qvlox-log names its package when it is missing.
  EXPECT_EQ(deb_field(deb, "Recommends"), "syncthing, libhamlib4 | libhamlib4t64");
  const std::string description = deb_field(deb, "Description");
  for (const std::string& program : testing::installed_programs()) {
    EXPECT_NE(description.find(program), std::string::npos) << program << " not in " << description;
  }
  // dpkg-shlibdeps' libraries, and the fonts the PDF printouts are drawn in.
  const std::string depends = deb_field(deb, "Depends");
  for (const std::string library : {"fonts-dejavu-core", "libc6", "libcairo2", "libncursesw6"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " not in " << depends;
  }
  EXPECT_EQ(depends.find("hamlib"), std::string::npos) << depends;

  // --contents: every file of an install under /usr, owned by root, and nothing else.
  std::set<std::string> listed;
  for (const std::string& line : lines_of(run("dpkg-deb --contents " + quoted(deb)).out)) {
    EXPECT_TRUE(line.find(" root/root ") != std::string::npos) << line;
    const std::size_t path = line.find("./");
    if (path != std::string::npos && line.back() != '/') listed.insert(line.substr(path + 2));
  }
  EXPECT_EQ(listed, installed_files("usr"));

  // lintian, with its findings shown: an error fails the test.
  ASSERT_EQ(run("command -v lintian").status, 0) << "lintian is not installed";
  const testing::CommandResult lintian = run("lintian --fail-on error " + quoted(deb));
  EXPECT_EQ(lintian.status, 0) << lintian.out;
  std::cout << "lintian:\n" << lintian.out;

  // The package unpacked into a scratch root, its programs run from there.
  const fs::path root = work.path / "root";
  ASSERT_EQ(run("dpkg -x " + quoted(deb) + " " + quoted(root)).status, 0);
  const fs::path bin = root / "usr/bin";
  EXPECT_EQ(run(quoted(bin / "qvlox-log") + " --version").out, version_text("qvlox-log"));
  EXPECT_EQ(gzip_text(root / "usr/share/doc/qvlox/changelog.gz").substr(0, 8 + kVersion.size()),
            "qvlox (" + kVersion + ")")
      << "the changelog's last entry is not of this version";
  // The licence, in the machine-readable form of Debian's copyright files.
  const std::string copyright = file_text(root / "usr/share/doc/qvlox/copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
      << copyright;
  EXPECT_NE(copyright.find("\nLicense: GPL-3.0-or-later\n"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-3"), std::string::npos) << copyright;

  // Report A of a one-contact log printed by the packaged reporter, byte for byte as the
  // build's own prints it.
  const fs::path home = work.path / "home";
  fs::create_directories(home / "A");
  std::ofstream(home / "A" / kSetupFile, std::ios::binary) << encode(testing::test_setup());
  std::ofstream(home / "A" / kContactFile, std::ios::binary)
      << testing::log_bytes({testing::Contact{}});
  const std::string job = " --home " + quoted(home) + " --report A --printer ";
  const testing::CommandResult packaged =
      run(quoted(bin / "qvlox-reporter") + job + quoted(work.path / "packaged.prn"));
  EXPECT_EQ(packaged.status, 0) << packaged.out;
  const testing::CommandResult built =
      run(quoted(kBinaryDir / "reporter") + job + quoted(work.path / "built.prn"));
  ASSERT_EQ(built.status, 0) << built.out;
  const std::string printout = file_text(work.path / "packaged.prn");
  EXPECT_NE(printout.find("K1ABC"), std::string::npos) << printout;
  EXPECT_EQ(printout, file_text(work.path / "built.prn"));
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

// The options a page's OPTIONS section documents, as written in the tag of each paragraph:
// ".BI \-\-drive " X" = DIR" is "--drive X=DIR", ".B \-\-help" is "--help".
std::set<std::string> page_synopses(const std::string& options_section) {
  std::set<std::string> synopses;
  bool tag = false;  // the line after .TP
  for (const std::string& line : lines_of(options_section)) {
    const bool is_tag = std::exchange(tag, line == ".TP");
    if (!is_tag || !(line.starts_with(".B ") || line.starts_with(".BI "))) continue;
    // The macro's arguments run together; a quoted one keeps its blanks, "" in it is a quote.
    std::string text;
    bool quoted = false;
    for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
      const char ch = line[i];
      if (ch == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
        text += '"';
        ++i;
      } else if (ch == '"') {
        quoted = !quoted;
      } else if (ch == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
        text += '-';
        ++i;
      } else if (ch != ' ' || quoted) {
        text += ch;
      }
    }
    if (text.starts_with("--")) synopses.insert(text);
  }
  return synopses;
}

// The options of a program's table, as "--name VALUE".
std::set<std::string> table_synopses(const OptionList& list) {
  std::set<std::string> synopses;
  for (const OptionEntry& entry : list.entries) {
    std::string synopsis(entry.name);
    if (!entry.value.empty()) synopsis.append(" ").append(entry.value);
    synopses.insert(synopsis);
  }
  return synopses;
}

std::set<std::string> table_names(const OptionList& list) {
  std::set<std::string> names;
  for (const OptionEntry& entry : list.entries) names.insert(std::string(entry.name));
  return names;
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
  for (const std::string& name : manual_pages()) {
    SCOPED_TRACE(name);
    const fs::path page = kSourceDir / "man" / name;
    const testing::CommandResult groff = run("groff -man -ww -z " + quoted(page));
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.out, "");
    // The page as man shows it from the checkout ends with the version and the page's date.
    const std::vector<std::string> shown =
        lines_of(run("groff -man -Tascii -P-cbou " + quoted(page)).out);
    const auto footer = std::find_if(shown.rbegin(), shown.rend(),
                                     [](const std::string& line) { return !line.empty(); });
    ASSERT_NE(footer, shown.rend());
    std::istringstream words(*footer);
    std::string project;
    std::string version;
    std::string date;
    words >> project >> version >> date;
    EXPECT_EQ(project + " " + version, "qvlox " + kVersion) << *footer;
    bool dated = date.size() == 10;
    for (std::size_t at = 0; dated && at < date.size(); ++at) {
      const char ch = date[at];
      dated = at == 4 || at == 7 ? ch == '-' : std::isdigit(static_cast<unsigned char>(ch)) != 0;
    }
    EXPECT_TRUE(dated) << "no date as YYYY-MM-DD: " << *footer;
  }
  struct Page {
    std::string program;
    Program which;
    const OptionList& table;
    std::string usage;
  };
  for (const Page& page_of :
       {Page{"qvlox-log", Program::log, log_option_list(), log_usage()},
        Page{"qvlox-reporter", Program::reporter, reporter_option_list(), reporter_usage()},
        Page{"qvlox-board", Program::board, board_option_list(), board_usage()}}) {
    const std::string& program = page_of.program;
    const Program which = page_of.which;
    SCOPED_TRACE(program);
    const std::string page = source_page(program + ".1");
    for (const std::string name : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT",
                                   "FILES", "PRINTER", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
      // The board prints nothing.
      if (name == "PRINTER" && which == Program::board) continue;
      EXPECT_NE(section(page, name), "") << "no section " << name;
    }
    // --help is written from the table, and the page documents each option of the table with
    // the table's name for its value.
    const std::string& usage = page_of.usage;
    EXPECT_EQ(usage_options(usage), table_names(page_of.table)) << "--help and the table differ";
    EXPECT_EQ(page_synopses(section(page, "OPTIONS")), table_synopses(page_of.table))
        << "OPTIONS of man/" << program << ".1 and the option table differ";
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

}  // namespace
}  // namespace qvlox
