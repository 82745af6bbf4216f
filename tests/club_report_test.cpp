// Reports over several stations' logs: the sort that replaces the pass-by-pass exchange, the
// club's table past 4000 contacts, and the repeats of a key left out.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "club/club_log.hpp"
#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "reporter/report_print.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/printer_stream.hpp"

namespace qvlox::reporter {
namespace {

// The sort the report program used to do: pass after pass of neighbour exchanges until a pass
// exchanges nothing.
void exchange_sort(std::vector<std::string>& keys) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    // Writing the bound as k + 1 < size() matters for an empty table: size() is unsigned, so
    // size() - 1 would wrap to a huge number and the loop would read past the end.
    for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
      // Neighbours change places only when the right one is strictly lower, so equal keys keep
      // their order. The outer loop depends on this too: if key_lower were true for equal keys,
      // two of them would be exchanged for ever.
      if (key_lower(keys[k + 1], keys[k])) {
        std::swap(keys[k], keys[k + 1]);
        exchanged = true;
      }
    }
  }
}

// A full record from a call sign alone, so that a test names only the fields it is about. The
// fixed "EMA" in exchange_3 is also the mark by which printed_calls tells contact lines from
// headings; change both together.
ContactRecord contact(std::string call, std::string band = "20 Mtr", std::string mode = "CW",
                      std::string date = "15 Jun 24", std::string time = "18:04:33Z") {
  ContactRecord record;
  record.call_sign = std::move(call);
  record.band = std::move(band);
  record.mode = std::move(mode);
  record.date = std::move(date);
  record.time = std::move(time);
  record.exchange_2 = "3A";
  record.exchange_3 = "EMA";
  record.number = " 1";
  return record;
}

// Random logs whose keys are often equal, begin one another, or hold bytes above 127 and zero
// bytes, keyed for every report letter: the new sort puts them exactly where the exchange did.
TEST(ReportSortOrder, TheStableSortGivesTheExchangeSortsOrder) {
  // The fixed seed brings the same logs back on every run of a build, so a failing report and size
  // can be run again.
  std::mt19937 random(20240615);
  const auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // The call with the high byte is written as two adjoining literals because a hex escape takes
  // every hex digit after it: "\xE11A" would be read as one escape, not as a byte followed by
  // "1A".
  const std::vector<std::string> calls{
      "K1A", "K1AB", "K1ABC", "W1AW",
      // A call with a byte past ASCII. NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
      "\xE1"
      "1A",
      ""};
  const std::vector<std::string> bands{"20 Mtr", " 2 Mtr", "160 Mtr", "1.2 Mtr"};
  const std::vector<std::string> modes{"CW", "VOICE", "CODE"};
  // The last time is nine zero bytes, made with the counting constructor because a string built
  // from a plain literal would end at its first zero byte.
  const std::vector<std::string> times{"18:04:33Z", "18:04:33L", "01:00:00Z", std::string(9, '\0')};
  const std::vector<std::string> dates{"15 Jun 24", "14 Jun 24"};
  const std::vector<std::string> exchanges{"3A", "3AB", "", "\x80"};
  const std::string letters = "ABCDEFGHN";
  // Sizes around the runs the sort starts from and the merges after them.
  const std::vector<std::size_t> sizes{0, 1, 2, 3, 255, 256, 257, 511, 513, 1000, 2100};
  int logs = 0;
  for (int round = 0; round < 12; ++round) {
    for (const std::size_t size : sizes) {
      // The letter moves on with each log, not with each round. With 9 letters and 11 sizes, which
      // share no factor, the first 99 logs pair every letter with every size once; the 12 rounds
      // make 132 logs.
      const char letter = letters[static_cast<std::size_t>(logs) % letters.size()];
      ++logs;
      std::vector<std::string> keys;
      for (std::size_t i = 0; i < size; ++i) {
        ContactRecord record =
            contact(pick(calls), pick(bands), pick(modes), pick(dates), pick(times));
        record.exchange_2 = pick(exchanges);
        record.exchange_3 = pick(exchanges);
        // The shortening below hits entries 3, 100, 197 and so on, so tables of up to 3 keys stay
        // whole. The length is divided by 3 and rounded down, so a key of fewer than 3 bytes
        // becomes empty.
        keys.push_back(build_key(letter, record));
        // Now and then a key cut short, or empty as the end entry of a table.
        if (i % 97 == 3) keys.back().resize(keys.back().size() / 3);
      }
      // The copy is taken before either sort runs, so both start from the same order.
      std::vector<std::string> expected = keys;
      exchange_sort(expected);
      int positions_shown = 0;
      // The callback receives positions counted from 1 up to the number of keys. It must be called
      // at least once for tables of more than 256 keys; for smaller ones the test accepts no call
      // at all.
      stable_sort_keys(keys, [&](int position) {
        EXPECT_GE(position, 1);
        EXPECT_LE(position, static_cast<int>(size));
        ++positions_shown;
      });
      // Whole strings are compared, so keys that key_lower holds equal although their bytes differ
      // must also stand in the order the exchange leaves them. The first difference ends the test.
      ASSERT_EQ(keys, expected) << "report " << letter << ", " << size << " keys";
      if (size > 256) {
        EXPECT_GT(positions_shown, 0);
      }
    }
  }
}

// One report run from keys to printed bytes. The console and the stream are built on the terminal
// and the printer, so those two must stay declared above them: members are built in this order and
// destroyed in reverse. Set session.choice and fill the keys before calling sort_and_print.
struct PrintRun {
  FakeTerminal terminal;
  CapturePrinter printer;
  Console console{terminal, printer};
  PrinterStream stream{printer};
  ReportSession session;

  PrintRun() { console.set_poll_interval(std::chrono::milliseconds(0)); }
  // Sorts and prints the session's table once; the copy question is answered N.
  std::string sort_and_print() {
    // The answer is queued before anything runs, because a read that finds the script used up ends
    // the run with an exception. The script_done check below then shows that the question was
    // really asked and the key read.
    terminal.press("n");
    sort_keys(session, &console);
    print_report(session, stream, console);
    EXPECT_TRUE(terminal.script_done());
    return printer.bytes;
  }
};

// The calls of the contact lines of report A, in the order printed.
std::vector<std::string> printed_calls(const std::string& bytes) {
  std::vector<std::string> calls;
  // Each turn takes one line up to its CR LF and goes on 2 bytes later; bytes after the last CR LF
  // are not looked at.
  for (std::size_t from = 0, to; (to = bytes.find("\r\n", from)) != std::string::npos;
       from = to + 2) {
    const std::string line = bytes.substr(from, to - from);
    // The call fills columns 4 to 13, hence the offset 3, the length 10 and the demand for more
    // than 13 bytes. The padding stays in the result: "N0000" comes back with five spaces after
    // it.
    if (line.size() > 13 && line.find("EMA") != std::string::npos) {
      calls.push_back(line.substr(3, 10));
    }
  }
  return calls;
}

// Twenty full station logs, 80,000 contacts, in one report A: every contact once, in order.
TEST(ClubReport, TwentyFullStationLogsPrintAsOneSortedReport) {
  std::vector<StationContacts> stations;
  for (int s = 0; s < 20; ++s) {
    StationContacts station{"STATION" + std::to_string(s + 1), {}};
    for (int k = 0; k < kMaxContacts; ++k) {
      // Scrambled, and every call worked by every station.
      char call[11];
      // 1237 shares no factor with 4000, so k * 1237 modulo 4000 meets every number from 0 to 3999
      // once, and s * 101 only shifts where a station starts. Station index 1 begins N0101, N1338,
      // N2575. The largest product is below 5 million and fits an int.
      std::snprintf(call, sizeof call, "N%04d", (k * 1237 + s * 101) % kMaxContacts);
      station.contacts.push_back(contact(call, s % 2 == 0 ? "20 Mtr" : "40 Mtr"));
    }
    stations.push_back(std::move(station));
  }
  const std::vector<ContactRecord> club = merge_station_contacts(stations);
  ASSERT_EQ(club.size(), 80000u);

  PrintRun run;
  // The letter must be in the session before the keys are filled, since a key is built for one
  // report letter and the fill is handed no other.
  run.session.choice = 'A';
  fill_report_keys(run.session, club);
  EXPECT_EQ(run.session.report_keys.size(), 80000u);
  const std::string bytes = run.sort_and_print();

  const std::vector<std::string> calls = printed_calls(bytes);
  ASSERT_EQ(calls.size(), 80000u);
  // Plain string order is enough here because every call has the same width, with four digits and
  // leading zeros.
  EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
  EXPECT_EQ(calls.front(), "N0000     ");
  EXPECT_EQ(calls.back(), "N3999     ");
  // One contact from each of the 20 stations: equal calls must all survive the merge and the sort.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "N1234     "), 20);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), 1600);  // 50 lines a page
  // Four-digit page numbers end by column 80 too, and no line is longer.
  EXPECT_NE(bytes.find("\r\n" + std::string(70, ' ') + "PAGE 1600 \r\n\r\n"), std::string::npos);
  // Only characters from 32 up are counted, so form feeds and other control bytes take no column.
  // The cast to unsigned char keeps bytes above 127 in the count where char is signed. The page
  // line checked above is exactly 80 wide: 70 spaces and the 10 characters of "PAGE 1600 ".
  std::size_t longest = 0;
  for (std::size_t from = 0, to; (to = bytes.find("\r\n", from)) != std::string::npos;
       from = to + 2) {
    const auto printing =
        std::count_if(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(to),
                      [](char ch) { return static_cast<unsigned char>(ch) >= 32; });
    longest = std::max(longest, static_cast<std::size_t>(printing));
  }
  EXPECT_EQ(longest, 80u);
}

TEST(ClubReport, AStationsOwnTableIsFilledAsTheLoadFillsIt) {
  PrintRun run;
  run.session.choice = 'I';  // file order: printed as the table holds it
  // The empty station in the middle must add no entry and must not stop the ones after it from
  // being merged.
  const std::vector<StationContacts> stations{
      {"STATION1", {contact("K1AA"), contact("K1AB")}},
      {"STATION2", {}},
      {"STATION3", {contact("K3AA")}},
  };
  fill_report_keys(run.session, merge_station_contacts(stations));
  EXPECT_EQ(run.session.report_keys.size(), 3u);
  const std::string bytes = run.sort_and_print();
  const std::size_t first = bytes.find("K1AA");
  const std::size_t second = bytes.find("K1AB");
  const std::size_t third = bytes.find("K3AA");
  // Checking the third position is enough: a missing K1AA or K1AB gives npos, the largest value,
  // and fails one of the two comparisons below.
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

struct DropCase {
  const char* name;
  DupeRule rule;
  std::vector<StationContacts> stations;
  std::vector<std::string> kept;  // "CALL TIME" of the contacts kept, in table order
  // Kept last with a default so that a case can leave it out; std::nullopt stands for a log
  // without a setup year.
  std::optional<int> setup_year = 2024;
};

TEST(ClubReport, DropDupesKeepsOnlyTheEarliestContactOfEachKey) {
  // The three rules differ in what makes a repeat: the same call, band and mode for field_day, the
  // same call and band for once_per_band, the call alone for once.
  const DupeRule field_day = dupe_rule(true, "");
  const DupeRule once_per_band = dupe_rule(false, "Y");
  const DupeRule once = dupe_rule(false, "N");
  // The two cases with years 81 and 79 hold the same contacts and differ only in the setup year.
  // With 2081 they read as 2081 and 2079, so the 79 contact is earlier and stays; with none they
  // read as 1981 and 2079, so the 81 contact stays.
  const std::vector<DropCase> cases{
      {"the earlier station's contact stays, wherever it is in the table",
       field_day,
       {{"S1", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:10:00Z")}},
        {"S2", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:04:00Z")}}},
       {"K1AB 18:04:00Z"}},
      {"another band or mode is no repeat at Field Day",
       field_day,
       {{"S1",
         {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:10:00Z"),
          contact("K1AB", "40 Mtr", "CW", "15 Jun 24", "18:11:00Z"),
          contact("K1AB", "20 Mtr", "VOICE", "15 Jun 24", "18:12:00Z")}}},
       {"K1AB 18:10:00Z", "K1AB 18:11:00Z", "K1AB 18:12:00Z"}},
      {"the same band in another mode repeats where the mode does not count",
       once_per_band,
       {{"S1", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:10:00Z")}},
        {"S2",
         {contact("K1AB", "20 Mtr", "VOICE", "15 Jun 24", "18:05:00Z"),
          contact("K1AB", "40 Mtr", "CW", "15 Jun 24", "18:06:00Z")}}},
       {"K1AB 18:05:00Z", "K1AB 18:06:00Z"}},
      {"every band repeats where a station counts once",
       once,
       {{"S1",
         {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:10:00Z"),
          contact("W1AW", "40 Mtr", "CW", "15 Jun 24", "18:11:00Z")}},
        {"S2", {contact("K1AB", "40 Mtr", "VOICE", "15 Jun 24", "18:20:00Z")}}},
       {"K1AB 18:10:00Z", "W1AW 18:11:00Z"}},
      {"the date counts before the time, and 99 comes before 00",
       field_day,
       {{"S1",
         {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "01:00:00Z"),
          contact("W1AW", "20 Mtr", "CW", "01 Jan 00", "00:00:00Z")}},
        {"S2",
         {contact("K1AB", "20 Mtr", "CW", "14 Jun 24", "23:00:00Z"),
          contact("W1AW", "20 Mtr", "CW", "31 Dec 99", "23:59:59Z")}}},
       {"K1AB 23:00:00Z", "W1AW 23:59:59Z"}},
      {"two-digit years lie nearest the setup's year, as the exports read them",
       field_day,
       {{"S1", {contact("K1AB", "20 Mtr", "CW", "15 Jun 81", "10:00:00Z")}},
        {"S2", {contact("K1AB", "20 Mtr", "CW", "15 Jun 79", "11:00:00Z")}}},
       {"K1AB 11:00:00Z"},
       2081},
      {"without a setup year, 80 to 99 are the 1900s",
       field_day,
       {{"S1", {contact("K1AB", "20 Mtr", "CW", "15 Jun 81", "10:00:00Z")}},
        {"S2", {contact("K1AB", "20 Mtr", "CW", "15 Jun 79", "11:00:00Z")}}},
       {"K1AB 10:00:00Z"},
       std::nullopt},
      {"at the same moment the first in the table stays",
       field_day,
       {{"S1", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:04:00L")}},
        {"S2", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "18:04:00Z")}}},
       {"K1AB 18:04:00L"}},
      {"a time that cannot be read comes after every time that can",
       field_day,
       {{"S1", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "6 PM")}},
        {"S2", {contact("K1AB", "20 Mtr", "CW", "15 Jun 24", "23:59:00Z")}}},
       {"K1AB 23:59:00Z"}},
      {"deleted entries are no contacts and never repeat one another",
       field_day,
       {{"S1", {contact("", "", "", "15 Jun 24", "10:00:00Z")}},
        {"S2", {contact("", "", "", "15 Jun 24", "09:00:00Z")}}},
       {" 10:00:00Z", " 09:00:00Z"}},
      {"keys are cut at 18 characters as the log cuts them",
       field_day,
       {{"S1", {contact("KH6ABCDEFG", "160 Mtr", "VOICE", "15 Jun 24", "10:00:00Z")}},
        {"S2", {contact("KH6ABCDEFG", "160 Mtr", "VOICE", "15 Jun 24", "09:00:00Z")}}},
       {"KH6ABCDEFG 09:00:00Z"}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ContactRecord> kept = drop_repeated_keys(c.stations, c.rule, c.setup_year);
    // The time is part of the description because the repeats share a call sign, and only the time
    // shows which one was kept. A deleted entry has an empty call and so begins with the space.
    // Comparing the whole list checks number and order as well.
    std::vector<std::string> described;
    described.reserve(kept.size());
    for (const ContactRecord& record : kept)
      described.push_back(record.call_sign + " " + record.time);
    EXPECT_EQ(described, c.kept);
  }
}

}  // namespace
}  // namespace qvlox::reporter
