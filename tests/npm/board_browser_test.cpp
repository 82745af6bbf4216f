// The club's board in a real browser: the Debian Chromium, headless, on the real qvlox-board
// over loopback. The page as Chromium builds it holds the numbers reporter gives for the same
// folders, and a contact that a real `log` (in tmux) stores at a station shows on an open
// page within 2 seconds without a reload. The page's screenshot is kept in the build folder
// (board-screenshot.png).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shared/records.hpp"
#include "tests/board_test_kit.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

using Grid = std::map<std::pair<std::string, std::string>, int>;

const std::string kChromium = "chromium";

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether the browser script writing `out` says `line` within `patience`; false at once when
// it reports an error.
bool script_says(const fs::path& out, const std::string& line, std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string said = text_of(out);
    if (said.find(line) != std::string::npos) return true;
    if (said.find("error ") != std::string::npos) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t from = start + before.size();
  return text.substr(from, text.find(after, from) - from);
}

// The first element of one of `tags` in `html` from `at` (no nesting of the same tag): its
// inside, and where its end tag starts; none when no whole one is left.
std::optional<std::pair<std::string, std::size_t>> next_element(
    const std::string& html, std::initializer_list<std::string_view> tags, std::size_t at) {
  std::size_t start = std::string::npos;
  std::string_view tag;
  for (const std::string_view t : tags) {
    const std::size_t found = html.find("<" + std::string(t), at);
    if (found < start) {
      start = found;
      tag = t;
    }
  }
  if (start == std::string::npos) return std::nullopt;
  const std::size_t inside = html.find('>', start) + 1;
  const std::size_t end = html.find("</" + std::string(tag) + ">", inside);
  if (inside == 0 || end == std::string::npos) return std::nullopt;
  return std::pair{html.substr(inside, end - inside), end};
}

// The elements `tag` in `html`, each its inside.
std::vector<std::string> elements(const std::string& html, std::string_view tag) {
  std::vector<std::string> found;
  for (std::size_t at = 0; const auto element = next_element(html, {tag}, at);) {
    found.push_back(element->first);
    at = element->second;
  }
  return found;
}

// The cells (th or td, in the order they stand) of each row of the table `id` in a page as
// Chromium serializes it.
std::vector<std::vector<std::string>> table_rows(const std::string& dom, const std::string& id) {
  const std::string table = between(dom, "<table id=\"" + id + "\">", "</table>");
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : elements(table, "tr")) {
    std::vector<std::string>& cells = rows.emplace_back();
    for (std::size_t at = 0; const auto cell = next_element(row, {"th", "td"}, at);) {
      cells.push_back(cell->first);
      at = cell->second;
    }
  }
  return rows;
}

// The band x mode grid of the page: its header row names the modes, each further row but the
// totals a band.
Grid page_grid(const std::string& dom) {
  const auto rows = table_rows(dom, "grid");
  Grid grid;
  if (rows.empty()) return grid;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].empty() || rows[r][0] == "Total") continue;
    for (std::size_t m = 1; m + 1 < rows[0].size() && m < rows[r].size(); ++m) {
      const int count = std::stoi(rows[r][m]);
      if (count > 0) grid[{rows[r][0], rows[0][m]}] = count;
    }
  }
  return grid;
}

// The table of `reporter --summary -`: band (10 columns), mode (8), contacts (10), points.
Grid summary_grid(const std::string& text) {
  Grid grid;
  const std::string table = between(text, "Contacts and points by band and mode\n", "Total");
  std::size_t start = table.find('\n') + 1;  // past the heading
  while (start < table.size()) {
    const std::size_t end = table.find('\n', start);
    const std::string line = table.substr(start, end - start);
    const auto trimmed = [](std::string word) {
      while (!word.empty() && word.back() == ' ') word.pop_back();
      while (!word.empty() && word.front() == ' ') word.erase(0, 1);
      return word;
    };
    grid[{trimmed(line.substr(0, 10)), trimmed(line.substr(10, 8))}] =
        std::stoi(line.substr(18, 10));
    start = end + 1;
  }
  return grid;
}

// The club's contacts counted by the station ADIF export names for each.
std::map<std::string, int> adif_station_counts(const Club& club) {
  const auto adif = run_command(quoted(kReporter) + " " + club.options() + " --adif - 2>/dev/null");
  EXPECT_EQ(adif.status, 0);
  std::map<std::string, int> counts;
  const std::string field = "<APP_QVLOX_STATION:";
  for (std::size_t at = adif.out.find(field); at != std::string::npos;
       at = adif.out.find(field, at + 1)) {
    const std::size_t length_at = at + field.size();
    const std::size_t close = adif.out.find('>', length_at);
    const std::size_t length = std::stoul(adif.out.substr(length_at, close - length_at));
    ++counts[adif.out.substr(close + 1, length)];
  }
  return counts;
}

std::string headless_chromium(const fs::path& profile) {
  return "timeout 60 " + kChromium + " --headless --no-sandbox --disable-gpu --no-first-run " +
         "--user-data-dir=" + quoted(profile);
}

TEST(BoardInChromium, ThePageItBuildsHoldsReportersNumbersAndTheHostileTextsAsText) {
  Club club;
  RunningBoard board(club);
  const auto dumped = run_command(headless_chromium(club.path("profile")) + " --dump-dom " +
                                  board.url() + "/ 2>/dev/null");
  ASSERT_EQ(dumped.status, 0);
  const std::string& dom = dumped.out;
  ASSERT_NE(dom.find("<main id=\"board\">"), std::string::npos) << dom;

  EXPECT_EQ(between(dom, "id=\"claimed-score\">", "<"), exported_score(club));
  const auto summary = run_command(quoted(kReporter) + " " + club.options() + " --summary -");
  ASSERT_EQ(summary.status, 0);
  const Grid grid = summary_grid(summary.out);
  EXPECT_EQ(grid.size(), 6u) << summary.out;
  EXPECT_EQ(page_grid(dom), grid) << between(dom, "<table id=\"grid\">", "</table>");

  // Each station's contacts as the page shows them against the stations the export names;
  // the hostile station's name differs in the two, so it is checked by the total.
  const auto exported = adif_station_counts(club);
  std::map<std::string, int> shown;
  int shown_total = 0;
  const auto rows = table_rows(dom, "stations");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    ASSERT_GE(rows[r].size(), 5u);
    shown[rows[r][0]] = std::stoi(rows[r][4]);
    shown_total += std::stoi(rows[r][4]);
  }
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_EQ(shown["TENT1"], exported.at("TENT1"));
  EXPECT_EQ(shown["TENT2"], exported.at("TENT2"));
  int exported_total = 0;
  for (const auto& [station, count] : exported) exported_total += count;
  EXPECT_EQ(shown_total, exported_total);

  // The browser took the peer's markup as text: no element made of it.
  EXPECT_NE(dom.find("&lt;img src=x onerror=\"alert('x')\"&gt;\\x01TENT"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
}

// A station of the club: the real log in a tmux pane, on its own folder among the peers.
class TentInTmux {
 public:
  TentInTmux(const std::string& name, const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    terminal_.start("log", "xterm-256color", "C.UTF-8",
                    "--drive 'C=" + folder_.string() + "' --station " + name);
  }
  // A new Field Day log on drive C, 20 m CW, waiting for a call sign.
  bool set_up() { return set_up_field_day_on_c(terminal_, "w1aw"); }
  std::uintmax_t contact_bytes() const {
    std::error_code error;
    const auto size = fs::file_size(folder_ / kContactFile, error);
    return error ? 0 : size;
  }
  // Types a contact of `call`, class 3A from WI; the time its record was in the file, or
  // none when it never came.
  std::optional<std::chrono::system_clock::time_point> log(const std::string& call) {
    const std::uintmax_t before = contact_bytes();
    terminal_.send_keys(call + " Enter 3a Enter wi Enter");
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      if (contact_bytes() > before) return std::chrono::system_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  }
  const TmuxTerminal& terminal() const { return terminal_; }

 private:
  fs::path folder_;
  TmuxTerminal terminal_;
};

TEST(BoardInChromium, AContactTheLogStoresShowsOnTheOpenPageWithin2sWithoutAReload) {
  Club club;
  TentInTmux tent("TENT3", club.path("peers/TENT3"));
  ASSERT_TRUE(tent.set_up()) << tent.terminal().screen();
  RunningBoard board(club);

  const fs::path screenshot = fs::path(QVLOX_BINARY_DIR) / "board-screenshot.png";
  fs::remove(screenshot);
  const fs::path out = club.path("watcher.out");
  const std::string command = "NODE_PATH=" + quoted(fs::path(QVLOX_NPM_DIR) / "node_modules") +
                              " timeout 90 node " + quoted(QVLOX_BOARD_WATCHER) + " " +
                              board.url() + "/ \"$(command -v " + kChromium + ")\" " +
                              quoted(club.path("profile")) + " " + quoted(screenshot) + " W9NEW >" +
                              quoted(out) + " 2>&1 & echo $!";
  const pid_t watcher = std::stoi(run_command(command).out);
  ASSERT_TRUE(script_says(out, "ready\n", std::chrono::seconds(60))) << text_of(out);
  const std::string before = curl(board.url() + "/");
  ASSERT_NE(before.find(">TENT3<"), std::string::npos);
  ASSERT_EQ(before.find("W9NEW"), std::string::npos);

  const auto stored = tent.log("W9NEW");
  ASSERT_TRUE(stored) << tent.terminal().screen();
  ASSERT_TRUE(script_says(out, "done\n", std::chrono::seconds(40))) << text_of(out);
  kill(watcher, SIGTERM);

  const std::string said = text_of(out);
  const long long seen_ms = std::stoll(between(said, "seen ", "\n"));
  const long long stored_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(stored->time_since_epoch()).count();
  EXPECT_LE(seen_ms - stored_ms, 2000) << said;
  std::cout << "W9NEW shown " << seen_ms - stored_ms << " ms after its record was stored\n";
  EXPECT_EQ(between(said, "reloads ", "\n"), "0") << said;

  // The screenshot: a PNG of the whole page.
  const std::string png = text_of(screenshot);
  ASSERT_GT(png.size(), 10000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// The club of Club, busier: three more stations and contacts on eight bands and three modes
// over six hours, the 15 last contacts of every kind, and a section received that is not on
// the list.
class BusyClub : public Club {
 public:
  BusyClub() {
    const char* const bands[] = {"80 Mtr", "40 Mtr", "20 Mtr", "15 Mtr",
                                 "10 Mtr", " 6 Mtr", " 2 Mtr", "160 Mtr"};
    const char* const modes[] = {"CW", "VOICE", "RTTY"};
    const char* const sections[] = {"WI", "IL", "ONE", "STX", "BC", "XX"};
    for (int tent = 3; tent <= 5; ++tent) {
      FieldDayStation station(path("peers/TENT" + std::to_string(tent)), "W1AW");
      for (int n = 0; n < 20; ++n) {
        const int minute = 18 * 60 + 5 + n * 17 + tent;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:00Z", minute / 60, minute % 60);
        station.contact(
            "W" + std::to_string(tent) + "Q" + std::string(1, static_cast<char>('A' + n)),
            bands[(n + tent) % 8], modes[n % 3], time, sections[(n * tent) % 6]);
      }
    }
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string node_command(const std::vector<std::string>& args) {
  std::string command = "NODE_PATH=" + quoted(fs::path(QVLOX_NPM_DIR) / "node_modules") +
                        " timeout 150 node " + quoted(QVLOX_BOARD_CHECKER);
  for (const std::string& arg : args) command += " " + arg;
  return command;
}

// The page at the sizes of its screens: 1920x1080 and 1280x720 (a TV, a monitor) without
// scrolling, 390x844 (a phone) without scrolling sideways, and the TV mode's five panels at
// 1920x1080; nothing outside its card or cut, and every request of the page answered (the
// icon too). The screenshots are kept in the build folder (board-*.png).
TEST(BoardInChromium, EverySizeShowsEveryCardWholeAndTheTvModeTurnsItsPanels) {
  BusyClub club;
  RunningBoard board(club);
  const fs::path shots = fs::path(QVLOX_BINARY_DIR) / "board-screens";
  fs::create_directories(shots);
  const auto run =
      run_command(node_command({"layout", board.url() + "/", "\"$(command -v " + kChromium + ")\"",
                                quoted(club.path("profile")), quoted(shots)}) +
                  " 2>&1");
  const std::vector<std::string> said = lines_of(run.out);
  const std::vector<std::string> views = {"1920x1080", "1280x720", "390x844", "tv-0",
                                          "tv-1",      "tv-2",     "tv-3",    "tv-4"};
  for (const std::string& view : views) {
    EXPECT_NE(std::find(said.begin(), said.end(), view + " ok"), said.end()) << run.out;
  }
  EXPECT_NE(std::find(said.begin(), said.end(), "load ok"), said.end()) << run.out;
  const std::string turned = between(run.out, "turned ", "\n");
  ASSERT_FALSE(turned.empty()) << run.out;
  EXPECT_GE(std::stoi(turned), 13000) << run.out;
  EXPECT_LE(std::stoi(turned), 17000) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - 5), "done\n") << run.out;
  for (const std::string_view view : {"1920x1080", "390x844", "tv-0"}) {
    EXPECT_GT(fs::file_size(shots / ("board-" + std::string(view) + ".png")), 10000u);
  }
}

// A page whose event stream is refused (503: every stream slot taken) says so in large type,
// opens the stream again by itself and then follows the log as before.
TEST(BoardInChromium, APageRefusedItsEventStreamSaysSoAndOpensItAgain) {
  Club club;
  RunningBoard board(club);
  const fs::path out = club.path("checker.out");
  const std::string command =
      node_command({"reconnect", board.url() + "/", "\"$(command -v " + kChromium + ")\"",
                    quoted(club.path("profile")), "W9NEW"}) +
      " >" + quoted(out) + " 2>&1 & echo $!";
  const pid_t checker = std::stoi(run_command(command).out);
  ASSERT_TRUE(script_says(out, "reconnected\n", std::chrono::seconds(60))) << text_of(out);
  const std::string said = text_of(out);
  EXPECT_NE(between(said, "stale ", "\n").find("Not up to date: last update "), std::string::npos)
      << said;
  EXPECT_GE(std::stod(between(said, "notice ", "\n")), 0.04) << said;
  club.tent2.contact("W9NEW", "20 Mtr", "CW", "21:00:00Z", "WI");
  EXPECT_TRUE(script_says(out, "done\n", std::chrono::seconds(40))) << text_of(out);
  kill(checker, SIGTERM);
}

}  // namespace
}  // namespace qvlox::testing
