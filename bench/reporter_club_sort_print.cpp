// Report A over a club of 20 stations of 4000 contacts each: every station's records read from
// its folder record by record (as the report program reads drive A), merged into one table of
// 80,000 keys, sorted and printed to a file printer; prints the wall time of each step.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake_terminal.hpp"
#include "platform/printer_target.hpp"
#include "platform/test_platform.hpp"
#include "reporter/club_log.hpp"
#include "reporter/report_session.hpp"
#include "shared/console.hpp"
#include "shared/number_form.hpp"
#include "shared/records.hpp"

namespace {

using Timer = std::chrono::steady_clock;

double seconds_since(Timer::time_point start) {
  return std::chrono::duration<double>(Timer::now() - start).count();
}

std::string station_log(int station) {
  static constexpr const char* kBands[] = {"160 Mtr", "80 Mtr", "40 Mtr", "20 Mtr",
                                           "15 Mtr",  "10 Mtr", " 6 Mtr", " 2 Mtr"};
  std::string bytes;
  unsigned state = 12345u + static_cast<unsigned>(station);
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    state = state * 1103515245u + 12345u;
    char call[11];
    std::snprintf(call, sizeof call, "%c%c%u%c%c", 'A' + static_cast<char>(state % 26),
                  'A' + static_cast<char>((state >> 5) % 26), (state >> 10) % 10,
                  'A' + static_cast<char>((state >> 14) % 26),
                  'A' + static_cast<char>((state >> 19) % 26));
    char time[10];
    std::snprintf(time, sizeof time, "%02d:%02d:%02dZ", (k / 120) % 24, (k / 2) % 60, k % 60);
    qvlox::ContactRecord record;
    record.call_sign = call;
    record.band = kBands[(state >> 8) % 8];
    record.mode = (state >> 12) % 2 == 0 ? "CW" : "VOICE";
    record.dupe_key = record.call_sign + record.band + record.mode;
    record.date = k < 2000 ? "24 Jun 24" : "25 Jun 24";
    record.time = time;
    record.exchange_2 = "3A";
    record.exchange_3 = "EMA";
    record.number = qvlox::text_form(static_cast<float>(k));
    bytes += qvlox::encode(record);
  }
  return bytes;
}

}  // namespace

int main() {
  using namespace qvlox;
  constexpr int kStations = 20;
  TestPlatform tp;
  FolderDrives drives(tp.home);
  for (int s = 1; s <= kStations; ++s) {
    const std::filesystem::path folder = tp.home / ("STATION" + std::to_string(s));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kContactFile, std::ios::binary) << station_log(s);
  }

  const std::filesystem::path printed = tp.home / "PRINTER.PRN";
  std::unique_ptr<Printer> printer = open_printer_target(printed.string());
  FakeTerminal terminal;
  terminal.press("n");  // the copy question
  Console console(terminal, *printer);
  console.set_poll_interval(std::chrono::milliseconds(0));

  const auto start = Timer::now();
  std::vector<reporter::StationContacts> stations;
  for (int s = 1; s <= kStations; ++s) {
    reporter::StationContacts station{"STATION" + std::to_string(s), {}};
    drives.map('A', tp.home / station.station);
    for (int k = 1; k <= kMaxContacts; ++k) {
      const std::string bytes = drives.read_record('A', kContactFile, kContactRecordLength, k);
      if (!holds_contact(bytes)) break;
      station.contacts.push_back(decode_contact(bytes));
    }
    stations.push_back(std::move(station));
  }
  reporter::ReportSession session;
  session.choice = 'A';
  reporter::fill_report_keys(session, reporter::merge_station_contacts(stations));
  const double load = seconds_since(start);
  auto step = Timer::now();
  reporter::sort_keys(session, console);
  const double sort = seconds_since(step);
  step = Timer::now();
  reporter::print_report(session, console);
  const double print = seconds_since(step);
  std::printf(
      "reporter_club_sort_print: %d stations, %d contacts, report A: load %.3f s, sort %.3f s, "
      "print %.3f s, total %.3f s\n",
      kStations, session.record_end - 1, load, sort, print, seconds_since(start));
  return 0;
}
