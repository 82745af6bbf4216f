// Twenty other stations of 4000 contacts each, in folders as replicated to this machine: the
// first read of all of them, a check of the peers when nothing is new (what the log pays before
// each duplicate check), a key looked up against all 80,000 contacts, and the read of a peer's
// new records for growing amounts of them; then one new record that comes as an append and as
// the whole file replaced (as Syncthing puts every update in place).
//
// A replaced file is compared whole with the file it replaced, held open, and only the records
// that differ are taken again: each check of it reads both files' bytes (some 340 KB each at
// 3900 contacts) where an append reads only the new record. Reading the file it replaced is
// most of that time: its pages are no longer in the processor's caches. So its cost grows with
// the file while an append's does not, and no fixed multiple of the append can hold: at 3900
// contacts it is 3.5 to 6 times. What the comparison saves is decoding every record again, as
// the first read of a peer does; its goal is at most a tenth of that read of the same file.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "platform/peer_reader.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

namespace fs = std::filesystem;
using Timer = std::chrono::steady_clock;

double microseconds_since(Timer::time_point start, int repeats = 1) {
  return std::chrono::duration<double, std::micro>(Timer::now() - start).count() / repeats;
}

std::string contact_record(int number, const std::string& call) {
  return qvlox::testing::contact_bytes({call, "20 Mtr", "CW", "15 Jun 24", "18:04:33Z", "3A", "CT"},
                                       number, qvlox::testing::KeyOf::call_band_and_mode);
}

// Station s's calls are S<s>C<n>, all distinct across stations.
std::string call_of(int station, int number) {
  return "S" + std::to_string(station) + "C" + std::to_string(number);
}

std::string contact_records(int station, int from, int to) {
  std::string bytes;
  for (int n = from; n <= to; ++n) bytes += contact_record(n, call_of(station, n));
  return bytes;
}

// Contacts `from` to `to` appended to the station's contact file, as its log stores them.
void append_contacts(const fs::path& folder, int station, int from, int to) {
  std::ofstream(folder / qvlox::kContactFile, std::ios::binary | std::ios::app)
      << contact_records(station, from, to);
}

void write_station(const fs::path& folder, int station, int from, int to) {
  fs::create_directories(folder);
  qvlox::SetupRecord setup;
  setup.contest_name = "FIELD DAY";
  std::ofstream(folder / qvlox::kSetupFile, std::ios::binary) << qvlox::encode(setup);
  append_contacts(folder, station, from, to);
}

}  // namespace

int main() {
  using namespace qvlox;
  using bench::Comparison;
  using bench::Goal;
  using bench::report_figure;
  constexpr int kStations = 20;
  TestPlatform tp;  // a temporary folder
  std::vector<fs::path> folders;
  for (int s = 1; s <= kStations; ++s) {
    folders.push_back(tp.home / ("STATION" + std::to_string(s)));
    write_station(folders.back(), s, 1, kMaxContacts);
  }

  PeerSet peers(folders);
  peers.set_contest("FIELD DAY", dupe_rule(true, ""));
  auto start = Timer::now();
  peers.refresh();
  const double first_read_us = microseconds_since(start);

  constexpr int kChecks = 2000;
  start = Timer::now();
  for (int i = 0; i < kChecks; ++i) peers.refresh();
  const double unchanged_us = microseconds_since(start, kChecks);

  // A miss looks at every station; a hit at the last station looks at all of them too.
  constexpr int kLookups = 200000;
  int found = 0;
  start = Timer::now();
  for (int i = 0; i < kLookups; ++i) found += peers.find("K9ZZZ20 MtrCW") ? 1 : 0;
  const double miss_us = microseconds_since(start, kLookups);
  const std::string last_key = call_of(kStations, kMaxContacts / 2) + "20 MtrCW";
  start = Timer::now();
  for (int i = 0; i < kLookups; ++i) found += peers.find(last_key) ? 1 : 0;
  const double hit_us = microseconds_since(start, kLookups);
  if (found != kLookups) bench::report_failed("peers: key lookup", "the last station's key");

  static_assert(kStations == 20 && kMaxContacts == 4000, "the figures' names say 20 x 4000");
  report_figure("peers: first read of 20 stations x 4000 contacts", first_read_us / 1000.0, "ms",
                1);
  report_figure("peers: a check of 20 stations with nothing new", unchanged_us, "us", 1);
  report_figure("peers: a key looked up against 80000 contacts, a miss", miss_us, "us", 3,
                Goal{Comparison::under, 50});
  report_figure("peers: a key looked up against 80000 contacts, a hit at the last station", hit_us,
                "us", 3, Goal{Comparison::under, 50});

  // New records at one peer of 2000: the check reads only them. The fastest of a few rounds,
  // each adding the same number again.
  for (const int added : {1, 10, 100, 1000}) {
    const fs::path folder = tp.home / ("GROWING" + std::to_string(added));
    write_station(folder, 99, 1, 2000);
    PeerSet one({folder});
    one.set_contest("FIELD DAY", dupe_rule(false, "Y"));
    one.refresh();
    double fastest_us = 1e9;
    int last = 2000;
    for (int round = 0; round < 7 && last + added <= kMaxContacts; ++round) {
      append_contacts(folder, 99, last + 1, last + added);
      last += added;
      start = Timer::now();
      one.refresh();
      fastest_us = std::min(fastest_us, microseconds_since(start));
    }
    report_figure("peers: " + std::to_string(added) +
                      (added == 1 ? " new record" : " new records") + " appended at a peer of 2000",
                  fastest_us, "us", 1);
  }

  // One new record at a peer, appended to its file or in a new file put in the old one's
  // place: the fastest of some rounds each, as the replaced file's time varies the most with
  // the machine's load; and the first read of that file whole.
  constexpr int kRounds = 20;
  for (const int held : {2000, 3900}) {
    double fastest_us[2] = {1e9, 1e9};  // appended, replaced
    fs::path replaced_folder;
    for (int how = 0; how < 2; ++how) {
      const fs::path folder = tp.home / ("ONE" + std::to_string(held) + "-" + std::to_string(how));
      replaced_folder = folder;
      write_station(folder, 98, 1, held);
      PeerSet one({folder});
      one.set_contest("FIELD DAY", dupe_rule(true, ""));
      one.refresh();
      std::string whole = contact_records(98, 1, held);
      for (int last = held; last < held + kRounds; ++last) {
        if (how == 0) {
          append_contacts(folder, 98, last + 1, last + 1);
        } else {
          whole += contact_records(98, last + 1, last + 1);
          const fs::path temporary = folder / ".syncthing.QVLOX.DTA.tmp";
          std::ofstream(temporary, std::ios::binary) << whole;
          fs::rename(temporary, folder / kContactFile);
        }
        start = Timer::now();
        one.refresh();
        fastest_us[how] = std::min(fastest_us[how], microseconds_since(start));
        if (!one.find(call_of(98, last + 1) + "20 MtrCW")) {
          bench::report_failed("peers: one new record", "the new record was not taken");
        }
      }
    }
    double whole_read_us = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      PeerSet fresh({replaced_folder});
      fresh.set_contest("FIELD DAY", dupe_rule(true, ""));
      start = Timer::now();
      fresh.refresh();
      whole_read_us = std::min(whole_read_us, microseconds_since(start));
    }
    const std::string peer = "peers: a peer of " + std::to_string(held) + ", ";
    report_figure(peer + "1 new record appended", fastest_us[0], "us", 1);
    report_figure(peer + "1 new record in the file replaced", fastest_us[1], "us", 1);
    report_figure(peer + "the file replaced against appended", fastest_us[1] / fastest_us[0], "x",
                  2);
    report_figure(peer + "its file read whole", whole_read_us, "us", 1);
    report_figure(peer + "the file replaced against read whole", fastest_us[1] / whole_read_us, "x",
                  3, Goal{Comparison::at_most, 0.1});
  }
  return bench::figures_exit_status();
}
