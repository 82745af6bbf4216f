// The club's board as its users meet it: the real qvlox-board on loopback over real club
// folders, asked with curl; its numbers checked against the Cabrillo export's; and the summary
// of reporter read back as text and, through pdftotext, as a PDF.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/drives.hpp"
#include "shared/records.hpp"
#include "shared/station_status.hpp"
#include "tests/log_test_kit.hpp"
#include "tests/pdf_test_kit.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;
using testing::contact_bytes;
using testing::number_text;
using testing::quoted;
using testing::run_command;
using testing::TemporaryFolder;

const fs::path kBoard = fs::path(QVLOX_BINARY_DIR) / "qvlox-board";
const fs::path kReporter = fs::path(QVLOX_BINARY_DIR) / "reporter";

// A peer's folder name and a call that a hostile machine could write: markup, quotes, a
// control byte in the name.
const std::string kHostileStation = "<img src=x onerror=\"alert('x')\">\x01TENT";
const std::string kHostileCall = "<B>\"&'";

// A station's drive folder of a Field Day log, written as the log writes it.
class FieldDayStation {
 public:
  FieldDayStation(const fs::path& folder, std::string_view call) : drives_(folder.parent_path()) {
    fs::create_directories(folder);
    drives_.map('A', folder);
    SetupRecord setup;
    setup.operator_call = std::string(call);
    setup.contest_name = "FIELD DAY";
    setup.exch2_name = "CLASS";
    setup.exch3_name = "SECTION";
    setup.year = "2024";
    setup.same_station_rule = "Y";
    setup.points_voice = 1;
    setup.points_code = 2;
    setup.points_rtty = 2;
    setup.bonus_points = 300;
    setup.multiplier = 2;
    drives_.write_record('A', kSetupFile, kSetupRecordLength, 1, encode(setup));
  }
  void contact(std::string_view call, std::string_view band, std::string_view mode,
               std::string_view time, std::string_view section, std::string_view klass = "2A") {
    ++count_;
    drives_.write_record('A', kContactFile, kContactRecordLength, count_,
                         contact_bytes(std::string(call) + std::string(band), call, "22 Jun 24",
                                       time, band, mode, klass, section, number_text(count_)));
  }
  void bonuses(const FieldDayRecord& record) {
    drives_.write_record('A', kFieldDayFile, kFieldDayRecordLength, 1, encode(record));
  }

 private:
  FolderDrives drives_;
  int count_ = 0;
};

// Drive A: (TENT1), and in the peers folder TENT2 and a station of a hostile name.
class Club {
 public:
  Club()
      : own(folder_ / "TENT1", "W1AW"),
        tent2(folder_ / "peers" / "TENT2", "W1AW"),
        hostile(folder_ / "peers" / kHostileStation, "W1AW") {
    own.contact("K1ABC", "20 Mtr", "CW", "18:04:33Z", "EMA");
    own.contact("K2DEF", "40 Mtr", "VOICE", "18:20:00Z", "NNY");
    own.contact("K3GHI", "20 Mtr", "VOICE", "19:01:00Z", "EPA");
    tent2.contact("N1XYZ", "15 Mtr", "CW", "18:30:00Z", "CT");
    tent2.contact("N2XYZ", "15 Mtr", "RTTY", "20:10:00Z", "ENY", "1D");
    hostile.contact(kHostileCall, "10 Mtr", "CW", "20:15:00Z", "<I>");
    FieldDayRecord bonuses;
    bonuses.emergency_power = 200;
    bonuses.public_relations = 100;
    own.bonuses(bonuses);
  }
  std::string options() const {
    return "--home " + quoted(folder_.path()) + " --drive A=" + quoted(folder_ / "TENT1") +
           " --peers " + quoted(folder_ / "peers");
  }
  fs::path path(const std::string& name) const { return folder_ / name; }

 private:
  TemporaryFolder folder_;

 public:
  FieldDayStation own;
  FieldDayStation tent2;
  FieldDayStation hostile;
};

// The score the Cabrillo export claims for the club's log.
std::string exported_score(const Club& club) {
  const auto cabrillo = run_command(quoted(kReporter) + " " + club.options() +
                                    " --cabrillo - --class 2A --section EMA 2>/dev/null");
  EXPECT_EQ(cabrillo.status, 0);
  const std::size_t at = cabrillo.out.find("CLAIMED-SCORE: ");
  if (at == std::string::npos) return "none";
  return cabrillo.out.substr(at + 15, cabrillo.out.find('\r', at) - at - 15);
}

// The board started on a free port of 127.0.0.1; ended with SIGKILL if a test leaves it.
class RunningBoard {
 public:
  explicit RunningBoard(const Club& club) : out_(club.path("board.out")) {
    const std::string command = "exec " + quoted(kBoard) + " " + club.options() +
                                " --listen 127.0.0.1:0 >" + quoted(out_) + " 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (url_.empty() && std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(out_);
      std::string line;
      if (std::getline(in, line) && line.rfind("serving ", 0) == 0 && line.back() == '/') {
        url_ = line.substr(8, line.size() - 9);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(url_.empty()) << "the board did not start";
  }
  ~RunningBoard() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& url() const { return url_; }
  pid_t pid() const { return pid_; }
  // Waits up to `patience` for the board to end; its wait status, or -1 when it still runs.
  int ended_within(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  fs::path out_;
  pid_t pid_ = -1;
  std::string url_;
  bool ended_ = false;
};

std::string curl(const std::string& arguments) {
  return run_command("curl -s --max-time 10 " + arguments).out;
}

// The status of a request made with the curl `arguments`.
int http_status(const std::string& arguments) {
  return std::stoi("0" + curl("-o /dev/null -w '%{http_code}' " + arguments));
}

TEST(Board, ThePageShowsTheClubWithTheHostileTextsAsText) {
  Club club;
  RunningBoard board(club);
  const std::string page = curl(board.url() + "/");
  EXPECT_NE(page.find("id=\"claimed-score\">" + exported_score(club) + "<"), std::string::npos)
      << page;
  // The grid: 20 m has a CW and a VOICE contact; the totals of its columns.
  EXPECT_NE(page.find("<tr><td class=\"t\">20 Mtr</td><td>1</td><td>1</td>"), std::string::npos);
  EXPECT_NE(page.find("<th class=\"t\">Total</th><th>2</th><th>3</th><th>1</th><th>6</th>"),
            std::string::npos)
      << page.substr(page.find("<table id=\"grid\">"), 900);
  // Every station, the one of the hostile name shown as text, its control byte spelt out.
  EXPECT_NE(page.find(">TENT1<"), std::string::npos);
  EXPECT_NE(page.find(">TENT2<"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;\\x01TENT"),
            std::string::npos);
  EXPECT_NE(page.find("&lt;B&gt;&quot;&amp;&#39;"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<B>"), std::string::npos);
  EXPECT_EQ(page.find("<I>"), std::string::npos);
  // The sections worked, on the grid of the list; the chart; no resource from elsewhere.
  EXPECT_NE(page.find("<span class=\"w\" title=\"worked\">EMA</span>"), std::string::npos);
  EXPECT_NE(page.find("<span title=\"not worked\">WMA</span>"), std::string::npos);
  EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"hours\""), std::string::npos);
  EXPECT_NE(page.find("<noscript><meta http-equiv=\"refresh\" content=\"30\"></noscript>"),
            std::string::npos);
  EXPECT_EQ(page.find("src=\"http"), std::string::npos);
  EXPECT_EQ(page.find("href=\"http"), std::string::npos);
  // The last contacts, newest first.
  EXPECT_LT(page.find("N2XYZ"), page.find("K1ABC"));
}

TEST(Board, SummaryJsonParsesAndClaimsTheExportsScore) {
  Club club;
  RunningBoard board(club);
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  EXPECT_EQ(std::to_string(summary.at("claimed_score").get<long>()), exported_score(club));
  EXPECT_EQ(summary.at("contacts"), 6);
  EXPECT_EQ(summary.at("multiplier"), 2);
  EXPECT_EQ(summary.at("bonus_points"), 300);
  std::vector<std::string> names;
  for (const auto& station : summary.at("stations")) names.push_back(station.at("name"));
  // Drive A:'s station, then the peers by their folders' names.
  EXPECT_EQ(names, (std::vector<std::string>{"TENT1", "<img src=x onerror=\"alert('x')\">\\x01TENT",
                                             "TENT2"}));
  EXPECT_EQ(summary.at("last_contacts").at(0).at("call"), kHostileCall);
  EXPECT_EQ(summary.at("last_contacts").at(0).at("exchange").at(1), "<I>");
  const std::vector<std::string> worked = summary.at("sections_worked");
  EXPECT_EQ(worked, (std::vector<std::string>{"CT", "EMA", "ENY", "NNY", "EPA"}));
}

// A request that comes while the folders are still being read the first time waits for that
// reading: the club's 48,006 contacts, never an empty board.
TEST(Board, ARequestBeforeTheFirstReadingWaitsForIt) {
  Club club;
  std::string contacts;
  for (int n = 1; n <= kMaxContacts; ++n) {
    contacts +=
        contact_bytes("K9" + std::to_string(n) + "20 Mtr", "K9" + std::to_string(n), "22 Jun 24",
                      "18:04:33Z", "20 Mtr", "CW", "2A", "EMA", number_text(n));
  }
  for (int peer = 1; peer <= 12; ++peer) {
    const fs::path folder = club.path("peers") / ("BIG" + std::to_string(peer));
    FieldDayStation station(folder, "W1AW");
    std::ofstream(folder / kContactFile, std::ios::binary) << contacts;
  }
  RunningBoard board(club);
  const std::string body = curl(board.url() + "/summary.json");
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(nlohmann::json::parse(body).at("contacts"), 6 + 12 * kMaxContacts);
}

TEST(Board, AContactWrittenInAPeersFolderReachesAnOpenEventStream) {
  Club club;
  RunningBoard board(club);
  const fs::path events = club.path("events.txt");
  const std::string command =
      "curl -s -N --max-time 20 " + board.url() + "/events >" + quoted(events) + " 2>&1 & echo $!";
  const pid_t curl_pid = std::stoi(run_command(command).out);
  const auto text = [&] {
    std::ifstream in(events);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto wait_for = [&](const std::string& what, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (text().find(what) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  };
  ASSERT_TRUE(wait_for("event: board", std::chrono::seconds(5))) << text();
  EXPECT_EQ(text().find("W9NEW"), std::string::npos);
  club.tent2.contact("W9NEW", "80 Mtr", "CW", "21:00:00Z", "WI");
  EXPECT_TRUE(wait_for("W9NEW", std::chrono::seconds(2))) << text();
  kill(curl_pid, SIGTERM);
}

TEST(Board, RefusesOtherMethodsOtherPathsAndOversizedRequestsAndGoesOn) {
  Club club;
  RunningBoard board(club);
  const std::string& url = board.url();
  const fs::path big_body = club.path("body");
  std::ofstream(big_body) << std::string(100000, 'x');
  std::string many_headers;
  for (int i = 0; i < 100; ++i) many_headers += " -H 'X-Filler-" + std::to_string(i) + ": 1'";
  const struct {
    std::string what;
    std::string arguments;
    int status;
  } cases[] = {
      {"page", url + "/", 200},
      {"page's head", "-I " + url + "/", 200},
      {"post", "-X POST -d x=1 " + url + "/", 405},
      {"put", "-X PUT -d x " + url + "/summary.json", 405},
      {"delete", "-X DELETE " + url + "/", 405},
      {"unknown path", url + "/QVLOX.DTA", 404},
      {"path out of the tree", "--path-as-is " + url + "/../../etc/passwd", 404},
      {"body too large", "-X GET --data-binary @" + quoted(big_body) + " " + url + "/", 413},
      {"header too large", "-H 'X-Big: " + std::string(20000, 'a') + "' " + url + "/", 400},
      {"too many headers", many_headers + " " + url + "/", 431},
      {"page again", url + "/", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = http_status(c.arguments);
    if (c.status == 413 || c.status == 400) {
      EXPECT_GE(status, 400);
      EXPECT_LT(status, 500);
    } else {
      EXPECT_EQ(status, c.status);
    }
  }
  // A malformed request line gets its 400, and the board goes on.
  const std::string reply = run_command(
                                "printf 'NONSENSE\\r\\n\\r\\n' | curl -s --max-time 2 "
                                "telnet://" +
                                url.substr(7) + " 2>&1")
                                .out;
  EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply;
  EXPECT_EQ(http_status(url + "/summary.json"), 200);
}

TEST(Board, SigtermEndsItWhileAnEventStreamIsOpen) {
  Club club;
  RunningBoard board(club);
  const std::string command =
      "curl -s -N --max-time 20 " + board.url() + "/events >/dev/null 2>&1 & echo $!";
  const pid_t curl_pid = std::stoi(run_command(command).out);
  ASSERT_EQ(http_status(board.url() + "/"), 200);
  kill(board.pid(), SIGTERM);
  const int status = board.ended_within(std::chrono::seconds(3));
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  kill(curl_pid, SIGTERM);
}

// The summary's text, on standard output and in the PDF as pdftotext reads it.
TEST(FieldDaySummary, TextAndPdfGiveTheTablesTheBonusesAndTheExportsScore) {
  Club club;
  const std::string score = exported_score(club);
  const auto text = run_command(quoted(kReporter) + " " + club.options() + " --summary -");
  ASSERT_EQ(text.status, 0);
  for (const std::string line :
       {"ARRL FIELD DAY SUMMARY", "20 Mtr    CW               1         2",
        "20 Mtr    VOICE            1         1", "15 Mtr    RTTY             1         2",
        "10 Mtr    CW               1         2", "Total                      6        10",
        "Power multiplier: 2", "Bonus points: 300", "  Emergency power          200",
        "  Public relations         100", "Sections worked: 5 of 86"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
  }
  EXPECT_NE(text.out.find("Claimed score: " + score + "\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("2024-06-22 18Z     3 ####"), std::string::npos) << text.out;

  const fs::path pdf = club.path("summary.pdf");
  ASSERT_EQ(
      run_command(quoted(kReporter) + " " + club.options() + " --summary " + quoted(pdf)).status,
      0);
  const auto read = run_command("pdftotext -layout " + quoted(pdf) + " -");
  ASSERT_EQ(read.status, 0);
  for (const std::string& words : std::vector<std::string>{
           "ARRL FIELD DAY SUMMARY", "Power multiplier: 2", "Claimed score: " + score,
           "Contacts per hour (UTC)", "Sections worked: 5 of 86", "EMA", "WMA"}) {
    EXPECT_NE(read.out.find(words), std::string::npos) << words << "\n" << read.out;
  }
}

}  // namespace
}  // namespace qvlox
