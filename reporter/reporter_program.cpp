// The report program: title, printer check, then menu, load, sort and print, round and round.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "club/club_log.hpp"
#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "reporter/report_print.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/keys.hpp"
#include "shared/product.hpp"
#include "shared/records.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox {
namespace reporter {
namespace {

constexpr std::string_view kVersion = "B.8";

// The widths fit the gaps in the frames below. On the menu's row 2, 28 glyphs fill columns 2 to 29
// and 29 glyphs fill 51 to 79. On row 22, 36 glyphs end at column 37, the five letters take 38 to
// 42, and 37 glyphs fill 43 to 79.
constexpr auto kDouble19 = rule<19>(glyph::kDoubleHorizontal);
constexpr auto kDouble9 = rule<9>(glyph::kDoubleHorizontal);
constexpr auto kSingle28 = rule<28>(glyph::kSingleHorizontal);
constexpr auto kSingle29 = rule<29>(glyph::kSingleHorizontal);
constexpr auto kSingle36 = rule<36>(glyph::kSingleHorizontal);
constexpr auto kSingle37 = rule<37>(glyph::kSingleHorizontal);

// One glyph of a frame, kept in static storage for the screen tables.
template <char ch>
constexpr auto kGlyph = rule<1>(ch);

// The title box, bright white on black.
constexpr auto kTitleScreen = [] {
  // The size must match the spans added: 4 rules, 16 verticals, 4 corners and 5 texts make 29. One
  // more would index past the array and stop the build, but one fewer would only leave an empty
  // span at the end.
  std::array<Span, 29> spans{};
  std::size_t n = 0;
  for (int row : {6, 7, 12, 13}) spans[n++] = {row, 30, 15, 0, kDouble19};
  for (int row = 8; row <= 11; ++row) {
    for (int column : {27, 29, 49, 51})
      spans[n++] = {row, column, 15, 0, kGlyph<glyph::kDoubleVertical>};
  }
  // The corners replace nothing: the rules of rows 7 and 12 cover columns 30 to 48, and the
  // verticals stop at rows 8 and 11.
  spans[n++] = {7, 29, 15, 0, kGlyph<glyph::kDoubleDownRight>};
  spans[n++] = {7, 49, 15, 0, kGlyph<glyph::kDoubleDownLeft>};
  spans[n++] = {12, 29, 15, 0, kGlyph<glyph::kDoubleUpRight>};
  spans[n++] = {12, 49, 15, 0, kGlyph<glyph::kDoubleUpLeft>};
  spans[n++] = {8, 37, 15, 0, "QVLOX"};
  spans[n++] = {9, 31, 15, 0, kProductName};
  spans[n++] = {10, 33, 15, 0, "PRINT PROGRAM"};
  // The text is 8 characters with its trailing blank, so the version starts at column 34 + 8 = 42.
  spans[n++] = {11, 34, 15, 0, "Version "};
  spans[n++] = {11, 42, 15, 0, kVersion};
  return spans;
}();

// The report menu: its frame and the entries, white on black.
constexpr auto kMenuScreen = [] {
  // Frame rows 1 to 3 take 3 + 7 + 7 spans, the sides and divider 18 x 3 = 54, row 22 takes 5, the
  // entries 16 and the prompt 1: 93 in all. Change the size along with any added or removed span.
  std::array<Span, 93> spans{};
  std::size_t n = 0;
  auto add = [&](int row, int column, std::string_view text) {
    spans[n++] = {row, column, 7, 0, text};
  };
  add(1, 30, kGlyph<glyph::kDoubleDownRight>);
  add(1, 31, kDouble19);
  add(1, 50, kGlyph<glyph::kDoubleDownLeft>);

  add(2, 1, kGlyph<glyph::kSingleDownRight>);
  add(2, 2, kSingle28);
  add(2, 30, kGlyph<glyph::kDoubleVerticalSingleLeft>);
  add(2, 31, "  PRINT DIRECTORY  ");
  add(2, 50, kGlyph<glyph::kDoubleVerticalSingleRight>);
  add(2, 51, kSingle29);
  add(2, 80, kGlyph<glyph::kSingleDownLeft>);

  add(3, 1, kGlyph<glyph::kSingleVertical>);
  add(3, 30, kGlyph<glyph::kDoubleUpRight>);
  add(3, 31, kDouble9);
  // This joint starts the divider that runs down column 40 through rows 4 to 21.
  add(3, 40, kGlyph<glyph::kDoubleHorizontalSingleDown>);
  add(3, 41, kDouble9);
  add(3, 50, kGlyph<glyph::kDoubleUpLeft>);
  add(3, 80, kGlyph<glyph::kSingleVertical>);

  for (int row = 4; row <= 21; ++row) {
    for (int column : {1, 40, 80}) add(row, column, kGlyph<glyph::kSingleVertical>);
  }

  add(22, 1, kGlyph<glyph::kSingleUpRight>);
  add(22, 2, kSingle36);
  add(22, 38, "QVLOX");
  add(22, 43, kSingle37);
  add(22, 80, kGlyph<glyph::kSingleUpLeft>);

  add(5, 3, "(A) Alpha. by Call Sign, Band, Mode");
  add(5, 42, "(I) Numerical Order");
  add(7, 3, "(B) Alpha. by Call Sign, Mode, Band");
  add(7, 42, "(J) Chronological Order");
  add(9, 3, "(C) Alpha. by Band, Mode, Call Sign");
  add(9, 42, "(K) To Come");
  add(11, 3, "(D) Alpha. by Band, Call Sign, Mode");
  add(11, 42, "(L) To Come");
  add(13, 3, "(E) Alpha. by Mode, Band, Call Sign");
  add(13, 42, "(M) To Come");
  add(15, 3, "(F) Alpha. by Mode, Call Sign, Band");
  add(15, 42, "(N) ARRL Field Day Report");
  add(17, 3, "(G) Alpha. by 2nd Exchange");
  add(17, 42, "(O) To Come");
  add(19, 3, "(H) Alpha. by 3rd Exchange");
  add(19, 42, "(P) To Come");

  add(23, 2, "Make your selection here...");
  if (n != spans.size()) throw "menu span count";  // stops the build when the table is off
  return spans;
}();

constexpr std::array<NamedScreen, 2> kScreens{{
    {"reporter title", kTitleScreen},
    {"reporter menu", kMenuScreen},
}};

// The letters in kReportLetters decide, not the text painted on the menu, so a new report needs
// both. An empty key or one of several characters is refused before key[0] is read.
bool offered(const std::string& key) {
  return key.size() == 1 && kReportLetters.find(key[0]) != std::string_view::npos;
}

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const NamedScreen> reporter_screens() {
  return kScreens;
}

std::string read_choice(Console& console) {
  // The break key, which the console's key wait takes, is the way out of the program: it has
  // no exit command of its own.
  return keys::upper_case(console.wait_key());
}

void continue_prompt(Console& console) {
  console.put_at(23, 1, {"Press any key to continue ..."});
  read_choice(console);
}

// Returns only once an offered key is pressed; any other key beeps and paints the menu afresh. The
// choice is already upper case, so "a" and "A" both store 'A'.
void show_menu(ReportSession& session, Console& console) {
  for (;;) {
    console.clear_screen();
    set_colours(console, colour::kNormal);
    session.report_page = 1;
    paint(console, kMenuScreen);
    const std::string key = read_choice(console);
    if (offered(key)) {
      session.choice = key[0];
      return;
    }
    console.beep();
  }
}

namespace {

// How many records were obtained; nothing while there are none, or with no screen.
void show_records_count(Console* screen, std::size_t count) {
  if (screen == nullptr || count == 0) return;
  screen->put_at(10, 38, {static_cast<int>(count)});
  screen->refresh_if_due();
}

// Reads record 1 of the setup file anew on each call, so a setup changed between two rounds is
// picked up.
SetupRecord own_setup(Drives& drives) {
  return decode_setup(drives.read_record('A', kSetupFile, kSetupRecordLength, 1));
}

}  // namespace

// Fills the session's setup and report keys, and returns what could not be read for the caller to
// show. A null `screen` loads silently. The keys are left unsorted: sort_keys has to follow.
LeftOut load_log(ReportSession& session, Console* screen, Platform& platform,
                 const ClubSettings& club) {
  if (screen != nullptr) {
    screen->clear_screen();
    set_colours(*screen, colour::kNormal);
    screen->put_at(8, 30, {"OBTAINING THE RECORDS"});
    screen->refresh();
  }

  std::vector<int> damaged;
  std::optional<TornRecord> torn;
  std::vector<ContactRecord> own = read_own_contacts(platform.drives, damaged, &torn);
  LeftOut left_out;
  left_out.lines.reserve(damaged.size() + 1);
  for (const int number : damaged) left_out.lines.push_back(damaged_record_line(number));
  if (torn) left_out.lines.push_back(torn_record_line(*torn));
  // A torn record counts as one unreadable record beside the damaged ones: two damaged and one
  // torn give 3.
  left_out.unreadable = static_cast<int>(damaged.size()) + (torn ? 1 : 0);
  // A damaged record has nothing to print: it is named instead.
  for (auto number = damaged.rbegin(); number != damaged.rend(); ++number) {
    // Numbers count from 1, positions from 0. Erasing from the highest number down keeps the lower
    // positions right: for 2 and 5, index 4 goes first, then index 1. The other way round, record
    // 5 would have moved to index 3 and a good record would be lost. This relies on the list being
    // in ascending order.
    own.erase(own.begin() + (*number - 1));
  }
  std::vector<StationContacts> stations{{club.own_station, std::move(own)}};
  show_records_count(screen, stations.front().contacts.size());
  // The setup has to be in place before the peers are added and before repeats are dropped, as
  // both steps work from it.
  session.setup = own_setup(platform.drives);
  const SetupRecord& setup = session.setup;

  if (club.peers != nullptr) {
    LeftOut peers_out = add_peer_stations(stations, setup, *club.peers, club.include_set_aside);
    left_out.lines.insert(left_out.lines.end(), peers_out.lines.begin(), peers_out.lines.end());
    left_out.unreadable += peers_out.unreadable;
    for (StationContacts& station : stations) {
      left_out.unreadable += static_cast<int>(station.damaged.size());
      for (auto number = station.damaged.rbegin(); number != station.damaged.rend(); ++number) {
        station.contacts.erase(station.contacts.begin() + (*number - 1));
      }
      // After the erasing, the numbers no longer match positions in `contacts`, so they are
      // cleared before the stations are used again below.
      station.damaged.clear();
    }
  }
  std::vector<ContactRecord> contacts = merge_station_contacts(stations);
  // With the own station alone, the count shown earlier stands.
  if (stations.size() > 1) show_records_count(screen, contacts.size());
  // This works from the stations, not the merged list, and replaces that list. The count on the
  // screen is therefore the one before repeats were dropped.
  if (club.drop_dupes)
    contacts = drop_repeated_keys(stations, dupe_rule_of(setup), setup_year_of(setup));
  fill_report_keys(session, contacts);
  return left_out;
}

// A trial run of the peer step of load_log: the own station goes in with no contacts, and
// everything but the lines is thrown away. Without peers the result is empty.
std::vector<std::string> peers_left_out(Platform& platform, const ClubSettings& club) {
  if (club.peers == nullptr) return {};
  std::vector<StationContacts> taken{{club.own_station, {}}};
  return add_peer_stations(taken, own_setup(platform.drives), *club.peers, club.include_set_aside)
      .lines;
}

namespace {

// A line in rows of at most `width` characters, broken at a blank where the row has one.
std::vector<std::string_view> rows_of(std::string_view line, std::size_t width) {
  std::vector<std::string_view> rows;
  while (line.size() > width) {
    // The search includes index `width` itself, so a word that exactly fills the row stays whole:
    // at width 10, "ABCDEFGHIJ KLM" breaks at index 10. A blank at index 0 does not count, as it
    // would give an empty row.
    const std::size_t blank = line.rfind(' ', width);
    const bool at_blank = blank != std::string_view::npos && blank > 0;
    const std::size_t cut = at_blank ? blank : width;
    rows.push_back(line.substr(0, cut));
    line.remove_prefix(at_blank ? cut + 1 : cut);
  }
  // The rest is added even when empty, so a line gives at least one row. The rows are views into
  // the caller's text, which must outlive them.
  rows.push_back(line);
  return rows;
}

}  // namespace

void put_lines(Console& console, std::span<const std::string> lines, int first_row, int last_row) {
  constexpr std::size_t kWidth = 76;
  int row = first_row;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A long line (a folder's path, a sentence) goes on over the rows below it.
    const std::vector<std::string_view> rows = rows_of(lines[i], kWidth);
    // A line is shown whole or not at all. With last_row 19, a three-row line at row 18 would end
    // at row 20, so the closing note is written instead. It goes on last_row + 1, which the caller
    // must keep free, and counts lines, not rows, including this one.
    if (row + static_cast<int>(rows.size()) - 1 > last_row) {
      console.put_at(last_row + 1, 3, {"... and", static_cast<int>(lines.size() - i), "more"});
      break;
    }
    for (const std::string_view part : rows) console.put_at(row++, 3, {part});
  }
}

void show_peers_left_out(Console& console, std::span<const std::string> lines) {
  console.clear_screen();
  set_colours(console, colour::kNormal);
  console.put_at(6, 20, {"SOME STATIONS ARE LEFT OUT OF THE REPORTS"});
  put_lines(console, lines, 8, 19);
  continue_prompt(console);
}

void reset_printer(PrinterStream& printer) {
  // ESC @ is the ESC/P command that returns a printer to its initial settings.
  printer.printer_put({"\x1b@"}, false);
  printer.printer_check();
}

void restart_reporter(Console& console, PrinterStream& printer, Platform& platform,
                      const ClubSettings& club) {
  // A new session for each round keeps the choice, keys and page number of the last report out of
  // this one. The menu comes first so that the choice is set before the keys are filled and
  // sorted.
  ReportSession session;
  show_menu(session, console);
  // A peer left out now and not before is named before the next menu.
  LeftOut left_out = load_log(session, &console, platform, club);
  // What --report says on standard error, said beside the copy question.
  if (never_written(platform.drives.read_record('A', kSetupFile, kSetupRecordLength, 1))) {
    // Put in front so that it is read before the lines about single records and peers.
    left_out.lines.insert(left_out.lines.begin(), "Drive A: holds no saved log.");
  }
  sort_keys(session, &console);
  print_report(session, printer, console, left_out.lines);
}

}  // namespace reporter

void run_reporter(Console& console, Platform& platform, const reporter::ClubSettings& club) {
  console.clear_screen();
  set_colours(console, colour::kNormal);

  paint(console, reporter::kTitleScreen);
  set_colours(console, colour::kNormal);
  reporter::read_choice(console);

  console.clear_screen();
  console.put_at(10, 13, {"Make sure the printer is on and the paper is aligned."});
  reporter::continue_prompt(console);

  // One stream serves all rounds, and the printer is reset once, before the first of them.
  PrinterStream printer(platform.printer);
  reporter::reset_printer(printer);

  std::vector<std::string> left_out_shown;
  for (;;) {
    if (club.peers != nullptr) {
      std::vector<std::string> left_out = reporter::peers_left_out(platform, club);
      // The list is shown only when it differs from the last one. An empty list is remembered too,
      // so a peer that comes back and then drops out again is named a second time.
      if (left_out != left_out_shown) {
        if (!left_out.empty()) reporter::show_peers_left_out(console, left_out);
        left_out_shown = std::move(left_out);
      }
    }
    // The loop has no exit condition, so this function does not return in the ordinary way.
    reporter::restart_reporter(console, printer, platform, club);
  }
}

}  // namespace qvlox
