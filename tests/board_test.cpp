// The club's board as its users meet it: the real qvlox-board on loopback over real club
// folders, asked with curl; its numbers checked against the Cabrillo export's; and the summary
// of reporter read back as text and, through pdftotext, as a PDF.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "board/board_page.hpp"
#include "board/club_source.hpp"
#include "board/web_text.hpp"
#include "platform/drives.hpp"
#include "shared/records.hpp"
#include "shared/station_status.hpp"
#include "tests/board_test_kit.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;
using testing::Club;
using testing::contact_bytes;
using testing::curl;
using testing::EventStream;
using testing::exported_score;
using testing::FieldDayStation;
using testing::http_status;
using testing::kHostileCall;
using testing::kReporter;
using testing::number_text;
using testing::quoted;
using testing::run_command;
using testing::RunningBoard;

TEST(Board, ThePageShowsTheClubWithTheHostileTextsAsText) {
  Club club;
  RunningBoard board(club);
  const std::string page = curl(board.url() + "/");
  EXPECT_NE(page.find("id=\"claimed-score\">" + exported_score(club) + "<"), std::string::npos)
      << page;
  // The grid, contacts and points: 20 m has a VOICE contact (1 point) and a CW one (2); the
  // totals of its columns.
  EXPECT_NE(page.find("<tr><td class=\"t w\">20 Mtr</td><td>1<span class=\"pts\">1</span></td>"
                      "<td>1<span class=\"pts\">2</span></td>"),
            std::string::npos)
      << page.substr(page.find("<table id=\"grid\">"), 900);
  EXPECT_NE(page.find("<th class=\"t\">Total</th><th>2<span class=\"pts\">2</span></th>"
                      "<th>3<span class=\"pts\">6</span></th><th>1<span class=\"pts\">2</span>"
                      "</th><th>6<span class=\"pts\">10</span></th>"),
            std::string::npos)
      << page.substr(page.find("<table id=\"grid\">"), 900);
  // Times short, in UTC; the Field Day's 24 hours from its first contact long over.
  EXPECT_NE(page.find("<td class=\"t time\">18:04Z</td>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"time\">19:01Z</td>"), std::string::npos);
  EXPECT_NE(page.find("id=\"time-left\">Field Day over (18:04Z Sun 23 Jun)<"), std::string::npos);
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

// The count of the club's contacts in the singular for one.
TEST(Board, OneContactIsSaidAsOne) {
  board::ClubView view;
  view.summary.emplace();
  for (const int contacts : {1, 2}) {
    view.summary->contacts = contacts;
    const std::string html = board::board_html(view);
    EXPECT_NE(html.find("<span id=\"contacts\">" + std::to_string(contacts) + "</span> " +
                        (contacts == 1 ? "contact" : "contacts") + " &middot;"),
              std::string::npos)
        << html;
  }
}

// The time left of a Field Day: 24 hours from the club's first contact, and never past 21:00Z
// of the Sunday, the end of the contest's period; this hour's contacts and the best hour's.
TEST(Board, SaysTheTimeLeftInTheFieldDayAndTheContactsOfThisHourAndTheBest) {
  using namespace std::chrono;
  const sys_seconds saturday = sys_days{2024y / June / 22};
  struct Case {
    sys_seconds first;
    sys_seconds now;
    std::string said;
  } cases[] = {
      {saturday + 18h + 4min + 33s, saturday + 20h,
       "<b>22:04</b> left &middot; ends 18:04Z Sun 23 Jun"},
      {saturday + 22h + 30min, saturday + 23h, "<b>22:00</b> left &middot; ends 21:00Z Sun 23 Jun"},
      {saturday + 18h, saturday + 42h, "Field Day over (18:00Z Sun 23 Jun)"},
  };
  for (const Case& c : cases) {
    board::ClubView view;
    view.made = c.now;
    reporter::ClubSummary& summary = view.summary.emplace();
    summary.field_day = true;
    summary.first_contact = c.first;
    const sys_seconds hour = floor<hours>(c.now);
    summary.hours = {{hour - 2h, 7}, {hour - 1h, 2}, {hour, 4}};
    const std::string html = board::board_html(view);
    EXPECT_NE(html.find("id=\"time-left\">" + c.said + "</div>"), std::string::npos) << html;
    EXPECT_NE(html.find("This hour <b id=\"this-hour\">4</b> &middot; best hour <b "
                        "id=\"best-hour\">7</b>"),
              std::string::npos)
        << html;
  }
}

// The icon browsers ask for is served, as an ICO file; --tv gives the page that turns its
// panels by itself.
TEST(Board, ServesItsIconAndTheTvPage) {
  Club club;
  {
    RunningBoard board(club);
    const std::string icon = curl("-D - " + board.url() + "/favicon.ico");
    EXPECT_NE(icon.find("Content-Type: image/x-icon"), std::string::npos) << icon;
    EXPECT_NE(icon.find(std::string("\r\n\r\n\0\0\1\0\1\0\x10\x10", 12)), std::string::npos);
    EXPECT_NE(curl(board.url() + "/").find("<body><div id=\"link\""), std::string::npos);
  }
  RunningBoard board(club, "--tv");
  EXPECT_NE(curl(board.url() + "/").find("<body data-tv><div id=\"link\""), std::string::npos);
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

// The board claims the score of the Field Day rules, as the Cabrillo export does: a call
// another station worked again on its band and mode counts once. A power multiplier the rules
// do not give leaves no score to claim, and the page says why, until --power-multiplier
// gives one.
TEST(Board, ClaimsTheFieldDayScoreOfTheRules) {
  Club club;
  club.tent2.contact("K1ABC", "20 Mtr", "CW", "20:30:00Z", "EMA");
  {
    // CW: K1ABC 20 m, N1XYZ 15 m, the hostile call 10 m; phone: K2DEF 40 m, K3GHI 20 m;
    // digital: N2XYZ 15 m. 3 x 2 + 2 x 1 + 1 x 2 = 10, x 2 = 20, + 300 bonus = 320.
    RunningBoard board(club);
    const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
    EXPECT_EQ(summary.at("claimed_score"), 320);
    EXPECT_EQ(std::to_string(summary.at("claimed_score").get<long>()), exported_score(club));
    EXPECT_EQ(summary.at("contact_points"), 10);
  }

  SetupRecord setup = testing::club_setup();
  setup.multiplier = 3;
  std::ofstream(club.path("TENT1") / kSetupFile, std::ios::binary | std::ios::trunc)
      << encode(setup);
  const std::string refused =
      "the log&#39;s power multiplier 3 is not one of the Field Day rules: give "
      "--power-multiplier 5 (QRP), 2 (100 W or less) or 1 (more)";
  {
    RunningBoard board(club);
    const std::string page = curl(board.url() + "/");
    EXPECT_NE(page.find("id=\"claimed-score\">&ndash;<"), std::string::npos) << page;
    EXPECT_NE(page.find("No score to claim: " + refused), std::string::npos) << page;
    const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
    EXPECT_TRUE(summary.at("claimed_score").is_null());
    EXPECT_EQ(summary.at("contacts"), 7);
  }
  // 10 x 5 + 300 = 350.
  RunningBoard board(club, "--power-multiplier 5");
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  EXPECT_EQ(summary.at("claimed_score"), 350);
  EXPECT_TRUE(summary.at("score_refused").is_null());
}

// The grid's rows in the log's band order, from the highest frequency down, on the page, in the
// JSON and in the summary: 2 m and 6 m above 10 m, though their stamps begin with a blank.
TEST(Board, BandsRunInFrequencyOrderOnThePageTheJsonAndTheSummary) {
  Club club;
  club.own.contact("K4VHF", " 2 Mtr", "VOICE", "19:30:00Z", "EMA");
  club.own.contact("K5SIX", " 6 Mtr", "CW", "19:40:00Z", "EMA");
  const std::vector<std::string> order = {"2 Mtr", "6 Mtr", "10 Mtr", "15 Mtr", "20 Mtr", "40 Mtr"};
  const auto in_order = [&](const std::string& text, const std::string& before,
                            const std::string& after) {
    std::vector<std::size_t> places;
    places.reserve(order.size());
    for (const std::string& band : order) places.push_back(text.find(before + band + after));
    EXPECT_TRUE(std::find(places.begin(), places.end(), std::string::npos) == places.end() &&
                std::is_sorted(places.begin(), places.end()))
        << text;
  };
  {
    RunningBoard board(club);
    const std::string page = curl(board.url() + "/");
    const std::size_t grid = page.find("<table id=\"grid\">");
    in_order(page.substr(grid, page.find("</table>", grid) - grid), "<td class=\"t w\">", "</td>");
    const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
    std::string bands;
    for (const auto& cell : summary.at("grid")) {
      bands += "|" + cell.at("band").get<std::string>() + "|";
    }
    in_order(bands, "|", "|");
  }
  const auto text = run_command(quoted(kReporter) + " " + club.options() + " --summary -");
  ASSERT_EQ(text.status, 0);
  in_order(text.out, "\n", " ");
}

// A copy of drive A:'s folder among the peers (a replica set up twice) is one station: its
// contacts are counted once, on the board and by reporter, and the copy is named.
TEST(Board, ACopyOfDriveAsFolderAmongThePeersIsCountedOnceAndNamed) {
  Club club;
  fs::copy(club.path("TENT1"), club.path("peers") / "TENT1", fs::copy_options::recursive);
  const std::string named =
      "peer TENT1 left out: drive A:&#39;s station has that name too (a copy of drive A:&#39;s "
      "folder?); a station&#39;s contacts are counted once";
  {
    RunningBoard board(club);
    const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
    EXPECT_EQ(summary.at("contacts"), 6);
    std::vector<std::string> names;
    for (const auto& station : summary.at("stations")) names.push_back(station.at("name"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "TENT1"), 1) << summary.at("stations");
    EXPECT_NE(curl(board.url() + "/").find(named), std::string::npos);
  }
  // Left out as a peer of another contest is: no contact of the log is lost.
  const auto text = run_command(quoted(kReporter) + " " + club.options() + " --summary - 2>&1");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Total                      6        10"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("peer TENT1 left out: drive A:'s station has that name too"),
            std::string::npos)
      << text.out;
}

// Without a log on drive A: there is no club's score, but the stations table still shows each
// peer with the contacts of its log.
TEST(Board, WithoutALogOnDriveAThePeersAreStillShown) {
  Club club;
  for (const std::string_view file : {kContactFile, kSetupFile, kFieldDayFile}) {
    fs::remove(club.path("TENT1") / file);
  }
  RunningBoard board(club);
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  EXPECT_FALSE(summary.at("problem").is_null());
  std::vector<std::pair<std::string, int>> stations;
  for (const auto& station : summary.at("stations")) {
    stations.emplace_back(station.at("name"), station.at("contacts"));
  }
  EXPECT_EQ(stations,
            (std::vector<std::pair<std::string, int>>{
                {"TENT1", 0}, {"<img src=x onerror=\"alert('x')\">\\x01TENT", 1}, {"TENT2", 2}}));
  const std::string page = curl(board.url() + "/");
  EXPECT_NE(page.find("No log yet"), std::string::npos);
  EXPECT_NE(page.find(">TENT2</td><td class=\"t\">W1AW</td>"), std::string::npos) << page;
}

// The JSON carries every line the page shows: the records and stations left out, the sections
// received that are not on the list, the bonus items. Served beyond this machine, neither names
// a folder by its path.
TEST(Board, TheJsonCarriesWhatThePageShowsAndNeitherShowsPathsBeyondLoopback) {
  Club club;
  FieldDayStation tent3(club.path("peers") / "TENT3", "W1AW");
  fs::create_directory(club.path("peers") / "TENT3" / std::string(kContactFile));
  const std::string folder = club.path("peers").string();
  for (const std::string listen : {"", "--listen 0.0.0.0:0"}) {
    SCOPED_TRACE(listen);
    RunningBoard board(club, listen);
    const std::string url = "http://127.0.0.1" + board.url().substr(board.url().rfind(':'));
    const std::string page = curl(url + "/");
    const nlohmann::json summary = nlohmann::json::parse(curl(url + "/summary.json"));
    const std::vector<std::string> left_out = summary.at("left_out");
    ASSERT_EQ(left_out.size(), 1u) << summary;
    EXPECT_EQ(left_out[0].rfind("peer TENT3 left out: ", 0), 0u) << left_out[0];
    EXPECT_NE(page.find(board::html_escaped(left_out[0])), std::string::npos) << left_out[0];
    EXPECT_EQ(summary.at("other_sections"), nlohmann::json::parse(R"(["<I>"])"));
    EXPECT_EQ(summary.at("bonuses").at(1),
              nlohmann::json::parse(R"({"item":"Emergency power","points":200})"));
    EXPECT_EQ(summary.at("bonuses").size(), 9u);
    const bool paths_shown = listen.empty();
    EXPECT_EQ(page.find(folder) != std::string::npos, paths_shown);
    EXPECT_EQ(summary.dump().find(folder) != std::string::npos, paths_shown);
    if (!paths_shown) {
      EXPECT_NE(left_out[0].find("TENT3/QVLOX.DTA: "), std::string::npos) << left_out[0];
    }
  }
}

// A contact stamped a month ahead (a laptop with a wrong date) is named, and the chart and the
// last contacts end at the board's clock; so is a station whose status file's clock is ahead.
TEST(Board, ContactsAndStationClocksAheadOfTheBoardsClockAreNamed) {
  Club club;
  club.tent2.contact("W9FUT", "20 Mtr", "CW", "18:00:00Z", "WI", "2A", "22 Jul 24");
  StationStatus status;
  status.station = "TENT2";
  status.band = "20 Mtr";
  status.mode = "CW";
  status.utc_seconds = 1719090000;  // 2024-06-22 21:00:00Z, 30 minutes ahead of the board
  std::ofstream(club.path("peers") / "TENT2" / std::string(kStatusFile), std::ios::binary)
      << encode_status(status);
  RunningBoard board(club, {}, "2024-06-22 20:30:00");
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  EXPECT_EQ(summary.at("contacts"), 7);
  EXPECT_EQ(summary.at("hours").back().at("start"), "2024-06-22T20:00Z") << summary.at("hours");
  EXPECT_EQ(summary.at("hours").size(), 3u);
  EXPECT_EQ(summary.at("last_contacts").size(), 6u);
  EXPECT_EQ(summary.at("last_contacts").at(0).at("call"), kHostileCall);
  const std::string after =
      "TENT2: 1 contact is stamped after the clock here (the latest 2024-07-22 18:00Z); is that "
      "station's clock right?";
  EXPECT_EQ(summary.at("after_clock"), nlohmann::json::array({after}));
  const std::string clock = "TENT2's clock is 30 min ahead of the clock here";
  EXPECT_EQ(summary.at("clock_notes"), nlohmann::json::array({clock}));
  const std::string page = curl(board.url() + "/");
  EXPECT_NE(page.find(board::html_escaped(after)), std::string::npos);
  EXPECT_NE(page.find(board::html_escaped(clock)), std::string::npos);
}

// The JSON carries the facts of the page's score and chart: the Field Day's time left, the
// contacts this hour and in the best hour, and each band's contacts in each hour of the chart,
// this hour and in its best hour; and the sections not worked yet.
TEST(Board, TheJsonCarriesTheTimeLeftAndTheHoursThePageShows) {
  Club club;
  RunningBoard board(club, {}, "2024-06-22 20:30:00");
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  const std::string page = curl(board.url() + "/");
  // 24 hours from the first contact (18:04:33Z): 21 h 34 min left.
  EXPECT_EQ(summary.at("time_left"),
            nlohmann::json::parse(R"({"ends":"2024-06-23T18:04Z","minutes":1294,"over":false})"));
  EXPECT_NE(page.find("id=\"time-left\"><b>21:34</b> left &middot; ends 18:04Z Sun 23 Jun<"),
            std::string::npos);
  EXPECT_EQ(summary.at("this_hour"), 2);
  EXPECT_EQ(summary.at("best_hour"), 3);
  EXPECT_EQ(summary.at("best_hour_start"), "2024-06-22T18:00Z");
  EXPECT_NE(page.find("This hour <b id=\"this-hour\">2</b> &middot; best hour <b "
                      "id=\"best-hour\">3</b> <span class=\"off\">(18:00Z Sat)</span>"),
            std::string::npos);
  // Hours 18:00Z, 19:00Z and 20:00Z; the bands in the grid's order.
  ASSERT_EQ(summary.at("hours").size(), 3u) << summary.at("hours");
  EXPECT_EQ(summary.at("band_rates"), nlohmann::json::parse(R"([
      {"band":"10 Mtr","this_hour":1,"best_hour":1,"hours":[0,0,1]},
      {"band":"15 Mtr","this_hour":1,"best_hour":1,"hours":[1,0,1]},
      {"band":"20 Mtr","this_hour":0,"best_hour":1,"hours":[1,1,0]},
      {"band":"40 Mtr","this_hour":0,"best_hour":1,"hours":[1,0,0]}])"));
  for (const auto& band : summary.at("band_rates")) {
    const std::string key = "<span class=\"w\">" + band.at("band").get<std::string>() + "</span> " +
                            std::to_string(band.at("this_hour").get<int>()) + " this hour, best " +
                            std::to_string(band.at("best_hour").get<int>()) + "</li>";
    EXPECT_NE(page.find(key), std::string::npos) << key;
  }
  // The sections: the page's grid of the list, worked or not.
  const std::vector<std::string> not_worked = summary.at("sections_not_worked");
  EXPECT_EQ(not_worked.size() + summary.at("sections_worked").size(),
            reporter::section_list().size());
  for (const std::string& section : not_worked) {
    EXPECT_NE(page.find("<span title=\"not worked\">" + section + "</span>"), std::string::npos)
        << section;
  }
  EXPECT_NE(std::find(not_worked.begin(), not_worked.end(), "WMA"), not_worked.end());
  // Another contest has nothing to count down; a log without contacts, no best hour.
  board::ClubView other;
  other.summary.emplace();
  const nlohmann::json empty = nlohmann::json::parse(board::summary_json(other));
  EXPECT_TRUE(empty.at("time_left").is_null());
  EXPECT_EQ(empty.at("best_hour"), 0);
  EXPECT_TRUE(empty.at("best_hour_start").is_null());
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
  EventStream stream(board, club.path("events.txt"));
  ASSERT_TRUE(stream.wait_for("event: board", std::chrono::seconds(5))) << stream.text();
  EXPECT_EQ(stream.text().find("W9NEW"), std::string::npos);
  club.tent2.contact("W9NEW", "80 Mtr", "CW", "21:00:00Z", "WI");
  EXPECT_TRUE(stream.wait_for("W9NEW", std::chrono::seconds(2))) << stream.text();
  stream.stop();
  // The folders that did not change come from what the board kept of them, whole.
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  EXPECT_EQ(summary.at("contacts"), 7);
  std::vector<int> counts;
  for (const auto& station : summary.at("stations")) counts.push_back(station.at("contacts"));
  EXPECT_EQ(counts, (std::vector<int>{3, 1, 3}));
  const std::vector<std::string> worked = summary.at("sections_worked");
  EXPECT_EQ(worked, (std::vector<std::string>{"CT", "EMA", "ENY", "NNY", "EPA", "WI"}));
}

// A peer's damaged record stays left out in the readings that take that peer from what the
// board kept of it, not only in the first.
TEST(Board, APeersDamagedRecordStaysLeftOutWhenThePeerIsTakenFromMemory) {
  Club club;
  club.tent2.contact("N3XYZ", "15 Mtr", "CW", "20:30:00Z", "WI");
  const fs::path tent2_contacts = club.path("peers") / "TENT2" / std::string(kContactFile);
  std::string bytes;
  {
    std::ifstream in(tent2_contacts, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes.replace(kContactRecordLength, kContactRecordLength, kContactRecordLength, '\0');
  std::ofstream(tent2_contacts, std::ios::binary) << bytes;
  RunningBoard board(club);
  const auto station_counts = [&] {
    const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
    std::vector<int> counts;
    for (const auto& station : summary.at("stations")) counts.push_back(station.at("contacts"));
    counts.push_back(summary.at("contacts"));
    return counts;
  };
  const std::string damaged = "record 2 of TENT2 is damaged (it holds no contact)";
  EXPECT_EQ(station_counts(), (std::vector<int>{3, 1, 2, 6}));
  EXPECT_NE(curl(board.url() + "/").find(damaged), std::string::npos);
  EventStream stream(board, club.path("events.txt"));
  ASSERT_TRUE(stream.wait_for("event: board", std::chrono::seconds(5))) << stream.text();
  club.hostile.contact("W9NEW", "80 Mtr", "CW", "21:00:00Z", "WI");
  ASSERT_TRUE(stream.wait_for("W9NEW", std::chrono::seconds(2))) << stream.text();
  stream.stop();
  EXPECT_EQ(station_counts(), (std::vector<int>{3, 2, 2, 7}));
  EXPECT_NE(curl(board.url() + "/").find(damaged), std::string::npos);
}

// TENT2 starts a new log while the board runs: its two contacts go into an OLD- folder. The
// open page names that log and leaves it out, the JSON lists it; --include-set-aside counts its
// contacts as TENT2's.
TEST(Board, ALogSetAsideAtAPeerIsNamedAndIncludeSetAsideCountsIt) {
  Club club;
  const fs::path tent2 = club.path("peers") / "TENT2";
  const auto counts_of = [](const nlohmann::json& summary) {
    std::vector<int> counts;
    for (const auto& station : summary.at("stations")) counts.push_back(station.at("contacts"));
    counts.push_back(summary.at("contacts"));
    return counts;
  };
  const std::string named =
      "peer TENT2&#39;s log set aside in OLD-20240622-203000 left out, 2 "
      "contacts (--include-set-aside takes them in)";
  {
    RunningBoard board(club);
    EXPECT_EQ(counts_of(nlohmann::json::parse(curl(board.url() + "/summary.json"))),
              (std::vector<int>{3, 1, 2, 6}));
    EventStream stream(board, club.path("events.txt"));
    ASSERT_TRUE(stream.wait_for("event: board", std::chrono::seconds(5))) << stream.text();
    fs::create_directory(tent2 / "OLD-20240622-203000");
    for (const std::string_view file : {kSetupFile, kContactFile}) {
      fs::rename(tent2 / file, tent2 / "OLD-20240622-203000" / file);
    }
    ASSERT_TRUE(stream.wait_for("OLD-20240622-203000", std::chrono::seconds(3))) << stream.text();
    stream.stop();
    EXPECT_NE(curl(board.url() + "/").find(named), std::string::npos);
    const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
    EXPECT_EQ(counts_of(summary), (std::vector<int>{3, 1, 0, 4}));
    EXPECT_EQ(summary.at("set_aside"),
              nlohmann::json::parse(R"([{"station":"TENT2","folder":"OLD-20240622-203000",)"
                                    R"("contacts":2,"taken_in":false}])"));
  }
  RunningBoard board(club, "--include-set-aside");
  const nlohmann::json summary = nlohmann::json::parse(curl(board.url() + "/summary.json"));
  EXPECT_EQ(counts_of(summary), (std::vector<int>{3, 1, 2, 6}));
  EXPECT_EQ(summary.at("set_aside").at(0).at("taken_in"), true);
  EXPECT_EQ(curl(board.url() + "/").find("OLD-20240622-203000"), std::string::npos);
}

// A station that writes more often than the board waits for a pause (a contest's worth of
// writes in a burst, or many stations at once) still has its contacts shown while it writes.
TEST(Board, AStationWritingWithoutAPauseStillReachesAnOpenEventStream) {
  Club club;
  RunningBoard board(club);
  EventStream stream(board, club.path("events.txt"));
  const auto boards = [&] { return stream.count("event: board"); };
  const auto first_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (boards() == 0 && std::chrono::steady_clock::now() < first_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(boards(), 1);
  // A contact every 30 ms for 3 s; the stream hears of them before the writing stops.
  for (int i = 0; i < 100; ++i) {
    club.tent2.contact("W9W" + std::to_string(100 + i), "80 Mtr", "CW", "21:00:00Z", "WI");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_GE(boards(), 3);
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

// A refused request whose rest the board did not read ends its connection: that rest (a body,
// headers never read) is never answered as a request of its own. A refusal that read the whole
// request leaves the connection open for the next one.
TEST(Board, ARefusalThatLeavesBytesUnreadEndsTheConnection) {
  Club club;
  RunningBoard board(club);
  const std::string smuggled = "GET /summary.json HTTP/1.1\r\n";
  const auto fields = [](int count) {
    std::string headers = "Host: x\r\n";
    for (int i = 1; i < count; ++i) headers += "X-Field-" + std::to_string(i) + ": 1\r\n";
    return headers;
  };
  const struct {
    std::string what;
    std::string request;
    std::string status;
    bool closes;
  } cases[] = {
      {"a GET with a body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 28\r\n\r\n" + smuggled,
       "413", true},
      {"a chunked GET",
       "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1c\r\n" + smuggled +
           "\r\n0\r\n\r\n",
       "413", true},
      {"a POST with a body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 28\r\n\r\n" + smuggled,
       "405", true},
      {"a DELETE without one", "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", "405", false},
      {"a method the library does not know", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n", "405", true},
      {"two lengths",
       "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 28\r\n\r\n" + smuggled,
       "400", true},
      {"64 header fields", "GET / HTTP/1.1\r\n" + fields(64) + "\r\n", "200", false},
      {"65 header fields", "GET / HTTP/1.1\r\n" + fields(65) + "\r\n", "431", true},
      {"a request line that does not read", "NONSENSE\r\n\r\n", "400", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::RawClient client(board.port());
    client.send(c.request + "GET /summary.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const auto reply = client.read(std::chrono::seconds(5));
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes.rfind("HTTP/1.1 " + c.status + " ", 0), 0u) << reply.bytes.substr(0, 200);
    int answers = 0;
    for (std::size_t at = reply.bytes.find("HTTP/1.1 "); at != std::string::npos;
         at = reply.bytes.find("HTTP/1.1 ", at + 1)) {
      ++answers;
    }
    EXPECT_EQ(answers, c.closes ? 1 : 2) << reply.bytes.substr(0, 400);
    if (c.status == "405") {
      EXPECT_NE(reply.bytes.find("Allow: GET, HEAD\r\n"), std::string::npos);
    }
  }
  // The event stream is whole or nothing: a Range gets the stream itself.
  testing::RawClient stream(board.port());
  stream.send("GET /events HTTP/1.1\r\nHost: x\r\nRange: bytes=0-10\r\n\r\n");
  const auto reply = stream.read(std::chrono::milliseconds(500));
  EXPECT_EQ(reply.bytes.rfind("HTTP/1.1 200 ", 0), 0u) << reply.bytes.substr(0, 200);
  EXPECT_NE(reply.bytes.find("event: board"), std::string::npos);
}

// 200 viewers that open the event stream and never read hold every stream's place only until
// the board finds that they take nothing of what it sent: then a new viewer gets its stream.
TEST(Board, EventStreamsThatNeverReadAreDroppedAndANewViewerGetsIn) {
  Club club;
  RunningBoard board(club);
  std::vector<std::unique_ptr<testing::RawClient>> stuck;
  const auto sent = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    // The smallest window the system gives: the first board does not fit in it.
    stuck.push_back(std::make_unique<testing::RawClient>(board.port(), 1));
    stuck.back()->send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  const auto answered_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < answered_by &&
         !std::all_of(stuck.begin(), stuck.end(), [](const auto& c) { return c->answered(); })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::all_of(stuck.begin(), stuck.end(), [](const auto& c) { return c->answered(); }));
  const auto started = std::chrono::steady_clock::now();
  const std::string stream = "--max-time 1 " + board.url() + "/events";
  // While the 5 s the board gives a stream that takes nothing have not run out, every place is
  // held. On a slow machine the answers alone may take that long: then only the rest counts.
  int status = http_status(stream);
  if (std::chrono::steady_clock::now() - sent < std::chrono::seconds(4)) {
    EXPECT_EQ(status, 503);
  }
  while (status != 200 && std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    status = http_status(stream);
  }
  EXPECT_EQ(status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(9));
  // What was sent to one of them ends: the board closed its connection.
  EXPECT_TRUE(stuck.front()->read(std::chrono::seconds(8)).closed);
}

// A site's screens and phones coming back at once: the system holds their connections for the
// board until it takes them, rather than dropping all but a few to its retries, seconds
// each. The board is stopped while they come, so that it takes none of them itself.
TEST(Board, ManyConnectionsAtOnceAreHeldForTheBoard) {
  Club club;
  RunningBoard board(club);
  const int port = std::stoi(board.url().substr(board.url().rfind(':') + 1));
  ASSERT_EQ(kill(board.pid(), SIGSTOP), 0);
  constexpr int kClients = 100;
  std::vector<int> sockets;
  for (int i = 0; i < kClients; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    sockets.push_back(fd);
  }
  // Connected: writable, with no error, within 2 s for all of them.
  int connected = 0;
  std::vector<pollfd> waiting;
  waiting.reserve(sockets.size());
  for (const int fd : sockets) waiting.push_back({fd, POLLOUT, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
    if (::poll(waiting.data(), waiting.size(), 100) <= 0) continue;
    std::vector<pollfd> still;
    for (const pollfd& entry : waiting) {
      int error = 0;
      socklen_t length = sizeof error;
      if ((entry.revents & POLLOUT) == 0) {
        still.push_back({entry.fd, POLLOUT, 0});
      } else if (::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        ++connected;
      }
    }
    waiting = std::move(still);
  }
  kill(board.pid(), SIGCONT);
  EXPECT_EQ(connected, kClients);
  for (const int fd : sockets) ::close(fd);
  EXPECT_EQ(http_status(board.url() + "/"), 200);
}

// A signal ends the board at once, with 128 and the signal's number as the other programs.
TEST(Board, SigtermEndsItWhileAnEventStreamIsOpen) {
  Club club;
  RunningBoard board(club);
  const EventStream stream(board, "/dev/null");
  ASSERT_EQ(http_status(board.url() + "/"), 200);
  kill(board.pid(), SIGTERM);
  const int status = board.ended_within(std::chrono::seconds(3));
  EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
}

// Served on every address, the board names those of the machine a viewer can open, loopback
// too, and each serves the page; served on one, it names that one alone.
TEST(Board, ServedOnEveryAddressItNamesTheMachinesAddresses) {
  Club club;
  for (const std::string address : {"0.0.0.0", "127.0.0.1"}) {
    SCOPED_TRACE(address);
    RunningBoard board(club, "--listen " + address + ":0");
    const std::string port = std::to_string(board.port());
    std::ifstream out(club.path("board.out"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "serving http://" + address + ":" + port + "/");
    if (address == "127.0.0.1") {
      EXPECT_EQ(lines.size(), 1u);
      continue;
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "viewers open it at:");
    const std::string loopback = "  http://127.0.0.1:" + port + "/ (lo)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), loopback), lines.end()) << loopback;
    for (std::size_t i = 2; i < lines.size(); ++i) {
      ASSERT_TRUE(lines[i].starts_with("  http://")) << lines[i];
      const std::string url = lines[i].substr(2, lines[i].find(' ', 2) - 2);
      EXPECT_EQ(http_status(url), 200) << url;
    }
  }
}

// A grey page as pdftoppm writes it (binary PGM, 8 bits).
struct Gray {
  int width = 0;
  int height = 0;
  std::string pixels;
  // The pixels darker than mid-grey in the box [x0, x1) x [y0, y1).
  int dark(int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x);
        if (static_cast<unsigned char>(pixels[at]) < 128) {
          ++count;
        }
      }
    }
    return count;
  }
};

Gray read_pgm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int most = 0;
  Gray gray;
  in >> magic >> gray.width >> gray.height >> most;
  in.get();
  if (magic != "P5" || most != 255) return {};
  gray.pixels.resize(static_cast<std::size_t>(gray.width) * static_cast<std::size_t>(gray.height));
  in.read(gray.pixels.data(), static_cast<std::streamsize>(gray.pixels.size()));
  return gray;
}

// The summary's text, on standard output and in the PDF as pdftotext reads it and pdftoppm
// draws it.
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

  // Its first page drawn by pdftoppm at 72 dpi, a pixel to a point: ink where pdftotext finds
  // the score's words, none in the margin. The page is also kept as a PNG in the build folder.
  ASSERT_EQ(run_command("pdftoppm -gray -r 72 -f 1 -l 1 -singlefile " + quoted(pdf) + " " +
                        quoted(club.path("page")))
                .status,
            0);
  const Gray page = read_pgm(club.path("page.pgm"));
  ASSERT_GT(page.width, 500);
  const auto words = run_command("pdftotext -bbox -f 1 -l 1 " + quoted(pdf) + " -").out;
  const std::size_t claimed = words.find(">Claimed</word>");
  ASSERT_NE(claimed, std::string::npos) << words;
  const std::string tag = words.substr(words.rfind("<word", claimed), claimed);
  const auto coordinate = [&](const std::string& name) {
    const std::size_t at = tag.find(name + "=\"") + name.size() + 2;
    return static_cast<int>(std::stod(tag.substr(at)));
  };
  EXPECT_GT(page.dark(coordinate("xMin"), coordinate("yMin"), coordinate("xMax") + 1,
                      coordinate("yMax") + 1),
            20);
  EXPECT_EQ(page.dark(0, 0, page.width, 20), 0);
  EXPECT_GT(page.dark(0, 0, page.width, page.height), page.width * page.height / 200);
  EXPECT_EQ(run_command("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " + quoted(pdf) + " " +
                        quoted(fs::path(QVLOX_BINARY_DIR) / "summary-page-1"))
                .status,
            0);
}

}  // namespace
}  // namespace qvlox
