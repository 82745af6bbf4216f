// Twenty other stations of 4000 contacts each, in folders as replicated to this machine: the
// first read of all of them, a check of the peers when nothing is new (what the log pays before
// each duplicate check), a key looked up against all 80,000 contacts, and the read of a peer's
// new records for growing amounts of them; then one new record that comes as an append and as
// the whole file replaced (as Syncthing puts every update in place).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

void write_station(const fs::path& folder, int station, int from, int to) {
  fs::create_directories(folder);
  qvlox::SetupRecord setup;
  setup.contest_name = "FIELD DAY";
  std::ofstream(folder / qvlox::kSetupFile, std::ios::binary) << qvlox::encode(setup);
  std::ofstream contacts(folder / qvlox::kContactFile, std::ios::binary | std::ios::app);
  for (int n = from; n <= to; ++n) contacts << contact_record(n, call_of(station, n));
}

}  // namespace

int main() {
  using namespace qvlox;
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

  std::printf(
      "peers: %d stations x %d contacts: first read %.1f ms; a check with nothing new %.1f us; "
      "a key looked up against all %d contacts: %.3f us (miss), %.3f us (hit at the last "
      "station); %d found\n",
      kStations, kMaxContacts, first_read_us / 1000.0, unchanged_us, kStations * kMaxContacts,
      miss_us, hit_us, found);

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
      write_station(folder, 99, last + 1, last + added);
      last += added;
      start = Timer::now();
      one.refresh();
      fastest_us = std::min(fastest_us, microseconds_since(start));
    }
    std::printf(
        "peers: %4d new records at a peer of 2000 or more: read in %7.1f us, %.2f us a record\n",
        added, fastest_us, fastest_us / added);
  }

  // One new record at a peer, appended to its file or in a new file put in the old one's
  // place: the fastest of a few rounds each.
  for (const int held : {2000, 3900}) {
    double fastest_us[2] = {1e9, 1e9};  // appended, replaced
    for (int how = 0; how < 2; ++how) {
      const fs::path folder = tp.home / ("ONE" + std::to_string(held) + "-" + std::to_string(how));
      write_station(folder, 98, 1, held);
      PeerSet one({folder});
      one.set_contest("FIELD DAY", dupe_rule(true, ""));
      one.refresh();
      std::string whole = contact_records(98, 1, held);
      for (int last = held; last < held + 7; ++last) {
        if (how == 0) {
          write_station(folder, 98, last + 1, last + 1);
        } else {
          whole += contact_records(98, last + 1, last + 1);
          const fs::path temporary = folder / ".syncthing.QVLOX.DTA.tmp";
          std::ofstream(temporary, std::ios::binary) << whole;
          fs::rename(temporary, folder / kContactFile);
        }
        start = Timer::now();
        one.refresh();
        fastest_us[how] = std::min(fastest_us[how], microseconds_since(start));
        found += one.find(call_of(98, last + 1) + "20 MtrCW") ? 0 : -1;
      }
    }
    std::printf(
        "peers: 1 new record at a peer of %d: appended %.1f us, the file replaced %.1f us "
        "(%.2f times; the goal: at most 2)\n",
        held, fastest_us[0], fastest_us[1], fastest_us[1] / fastest_us[0]);
  }
  return found == kLookups ? 0 : 1;
}
