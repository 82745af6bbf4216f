// No program writes its output over a log: an export, the summary, the printer file of log and
// reporter, aimed at a data file of a drive or a peer by its name, through a link or as a name
// the log has not made yet, is refused before anything is read or written.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/export_test_kit.hpp"

namespace qvlox::testing {
namespace {

// Every file under `folder` with its bytes.
std::map<fs::path, std::string> files_under(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path()] = entry.is_regular_file() ? file_text(entry.path()) : "(not a file)";
  }
  return files;
}

TEST(OutputRefusal, NoOutputIsOrReachesADataFileOfADriveOrPeer) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  const fs::path a = tp.drive_folder('A');
  const fs::path peers = tp.home / "peers";
  const fs::path peer = peers / "K2XX";
  fs::create_directories(peer);
  for (const char* name : {"QVLOX.DTA", "QVLOX-1.DTA"}) fs::copy_file(a / name, peer / name);
  const fs::path link = tp.home / "latest.adi";
  fs::create_symlink(a / "QVLOX.DTA", link);
  const fs::path setup_link = tp.home / "summary.pdf";
  fs::create_symlink(a / "QVLOX-1.DTA", setup_link);
  const fs::path hard_link = tp.home / "setup.txt";
  fs::create_hard_link(a / "QVLOX-1.DTA", hard_link);
  // Drive C: has no log yet; a link to the contact file it will hold.
  const fs::path later = tp.home / "later.prn";
  fs::create_symlink(tp.home / "C" / "QVLOX.DTA", later);

  const std::string contacts = (a / "QVLOX.DTA").string();
  const std::string setup = (a / "QVLOX-1.DTA").string();
  const std::string drive_a = " of drive A:";
  struct Case {
    std::string what;
    std::string program;
    std::vector<std::string> args;
    std::string output;  // as the message names it
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"Cabrillo over the contact file",
       "reporter",
       {"--cabrillo", contacts, "--sent=599 MA"},
       contacts,
       "it is the data file " + contacts + drive_a},
      {"ADIF through a link",
       "reporter",
       {"--adif", link.string()},
       link.string(),
       "it is the data file " + contacts + drive_a},
      {"a summary PDF through a link",
       "reporter",
       {"--summary", setup_link.string()},
       setup_link.string(),
       "it is the data file " + setup + drive_a},
      {"a text summary over a hard link",
       "reporter",
       {"--summary", hard_link.string()},
       hard_link.string(),
       "it is the data file " + setup + drive_a},
      {"a data file's name in lower case, not there yet",
       "reporter",
       {"--adif", (a / "qvlox.sta").string()},
       (a / "qvlox.sta").string(),
       "it is named as a data file in the folder " + a.string() + drive_a},
      {"a peer's contact file",
       "reporter",
       {"--peers", peers.string(), "--adif", (peer / "QVLOX.DTA").string()},
       (peer / "QVLOX.DTA").string(),
       "it is the data file " + (peer / "QVLOX.DTA").string() + " of the peer K2XX"},
      {"a peer's frequency file, not there yet",
       "reporter",
       {"--peer", peer.string(), "--cabrillo", (peer / "QVLOX.FRQ").string(), "--sent=599 MA"},
       (peer / "QVLOX.FRQ").string(),
       "it is named as a data file in the folder " + peer.string() + " of the peer K2XX"},
      {"log printing into the WSJT-X journal, not there yet",
       "log",
       {"--printer", (a / "QVLOX.WSJ").string()},
       (a / "QVLOX.WSJ").string(),
       "it is named as a data file in the folder " + a.string() + drive_a},
      {"a report printed into the contact file",
       "reporter",
       {"--report", "A", "--printer", contacts},
       contacts,
       "it is the data file " + contacts + drive_a},
      {"log printing through a link",
       "log",
       {"--printer", link.string()},
       link.string(),
       "it is the data file " + contacts + drive_a},
      {"log's printer from the environment, a link to a drive's contact file to come",
       "log",
       {},
       later.string(),
       "it is named as a data file in the folder " + (tp.home / "C").string() + " of drive C:"},
  };
  const auto before = files_under(tp.home);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome job =
        run_program_job(tp, c.program, c.args, {"TZ=UTC0", "QVLOX_PRINTER=" + later.string()});
    EXPECT_EQ(job.status, 2);
    EXPECT_EQ(job.err, c.program + ": cannot write " + c.output + ": " + c.reason +
                           "; nothing was written\n");
    EXPECT_EQ(files_under(tp.home), before);
  }

  // Beside the log, under a name of its own, an export is written as before.
  const Outcome beside = run_reporter_job(tp, {"--adif", (a / "K1ABC.ADI").string()});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_NE(file_text(a / "K1ABC.ADI").find("<EOH>"), std::string::npos);
}

// An output that cannot be written is named with its cause in words, and nothing is changed.
// A file no one may write is kept, also for root, whom the system would let write it.
TEST(OutputRefusal, AnOutputThatCannotBeWrittenIsNamedWithItsCause) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  const fs::path kept = tp.home / "kept.log";
  write_text(kept, "the log as sent");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const fs::path link = tp.home / "link.log";
  fs::create_symlink("kept.log", link);
  const fs::path folder = tp.home / "exports";
  fs::create_directories(folder);
  const fs::path dangling = tp.home / "next.adi";
  fs::create_symlink(tp.home / "gone" / "next.adi", dangling);
  const std::string no_folder = (tp.home / "gone" / "x.log").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--cabrillo", kept.string(), "--sent=599 MA"},
       "reporter: cannot write " + kept.string() + ": Permission denied\n"},
      {{"--adif", link.string()},
       "reporter: cannot write " + link.string() + ": Permission denied\n"},
      {{"--summary", kept.string()},
       "reporter: cannot write " + kept.string() + ": Permission denied\n"},
      {{"--adif", folder.string()},
       "reporter: cannot write " + folder.string() + ": Is a directory\n"},
      {{"--summary", no_folder},
       "reporter: cannot write " + no_folder + ": the folder " + (tp.home / "gone").string() +
           " is not there\n"},
      {{"--adif", dangling.string()},
       "reporter: cannot write " + dangling.string() + ": it is a link to " +
           (tp.home / "gone" / "next.adi").string() + ", and the folder " +
           (tp.home / "gone").string() + " is not there\n"},
      {{"--report", "A", "--printer", link.string()},
       "reporter: error 25: device fault (printer off or not ready)\nreporter: printer " +
           link.string() + ": cannot open: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Outcome job = run_reporter_job(tp, c.args);
    EXPECT_EQ(job.status, 1);
    EXPECT_EQ(job.err, c.err);
    EXPECT_EQ(file_text(kept), "the log as sent");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(tp.home / "gone"));
  }
}

}  // namespace
}  // namespace qvlox::testing
