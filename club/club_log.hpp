#pragma once
// The log of a club: the contacts of several stations taken as one, for reports over all of
// them. Each station stays within its own 4000 contacts; the club's table has room for all.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "club/club_settings.hpp"
#include "club/report_session.hpp"
#include "shared/dupe_key.hpp"
#include "shared/peer_logs.hpp"
#include "shared/platform.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"

namespace qvlox::reporter {

// One station's contacts in record order.
struct StationContacts {
  StationContacts(std::string name, std::vector<ContactRecord> records, std::string call = {},
                  std::string frequency_records = {})
      : station(std::move(name)),
        contacts(std::move(records)),
        operator_call(std::move(call)),
        frequencies(std::move(frequency_records)) {}

  std::string station;
  std::vector<ContactRecord> contacts;
  std::string operator_call;  // of its setup, as stored
  std::string frequencies;    // the records of its frequency file; empty without one
  // Its damaged records, by number, ascending: they keep their place in `contacts`.
  std::vector<int> damaged;

  // Whether contact `number` (from 1) is a damaged record.
  bool is_damaged(int number) const;
  // The frequency the station's radio gave for contact `number` (from 1), if it gave one.
  std::optional<ContactFrequency> frequency_of(int number) const;
};

// A record after the last contact of drive A: that holds bytes but no contact: its number
// and how many bytes of it the file holds (kContactRecordLength when it is whole).
struct TornRecord {
  int number = 0;
  int bytes = 0;
};

// The contacts of drive A: to the end of its log, in one read: records 1 to the last that
// holds a contact, in record order; a last record the file holds only part of never counts.
// A damaged record among them (one that holds none) keeps its place, decoded as it is, and its
// number goes to `damaged`. When `torn` is given it is set to the record after the last
// contact when that holds bytes (else to the file's last record cut short, when that does):
// a record whose end was never written.
std::vector<ContactRecord> read_own_contacts(Drives& drives, std::vector<int>& damaged,
                                             std::optional<TornRecord>* torn = nullptr);
// The line that names a damaged record left out, of drive A: or of the peer `station`.
std::string damaged_record_line(int number, const std::string& station = {});
// The line that names a last record of drive A: left out as cut short.
std::string torn_record_line(const TornRecord& torn);
// The records of drive A:'s frequency file; empty (and no file made) when it has none or
// it cannot be read.
std::string read_own_frequencies(Drives& drives);

// Adds to `stations` every peer whose log is of the contest of drive A:'s setup `own_setup`;
// returns a line for each peer left out, saying why (another contest, no log, unreadable, the
// name of a station in `stations` or of a peer before it: one station is counted once), and
// one for each damaged record of a peer taken (counted as unreadable by the report that leaves
// it out). The logs of the same contest (the same name, and the same year when both can be
// read) that a new log set aside at drive A: or a peer are each named by a line as left out;
// with `include_set_aside` they are taken in instead, as contacts of their station (named as
// `stations`' first for drive A:'s).
LeftOut add_peer_stations(std::vector<StationContacts>& stations, const SetupRecord& own_setup,
                          PeerLogs& peers, bool include_set_aside = false);

// Every station's contacts in one table: station after station, each in record order.
std::vector<ContactRecord> merge_station_contacts(std::span<const StationContacts> stations);

// The duplicate rule of the log set up as `setup`.
DupeRule dupe_rule_of(const SetupRecord& setup);

// For each contact of the stations' merged table, whether it stays when the repeats of a
// duplicate key (made by `rule`; at a Field Day the call, band and mode group, whole, as the
// score counts them) are left out: of the contacts sharing a key only the earliest
// by date and time stays (a two-digit year read against `setup_year`, the year of drive A:'s
// setup); among equal times the one of the station first by name, then the
// lowest contact number, so that every station keeps the same one. A deleted entry (no call
// sign) is no contact and always stays.
std::vector<bool> earliest_of_each_key(std::span<const StationContacts> stations,
                                       const DupeRule& rule, std::optional<int> setup_year);

// The merged table less what earliest_of_each_key leaves out, in table order.
std::vector<ContactRecord> drop_repeated_keys(std::span<const StationContacts> stations,
                                              const DupeRule& rule, std::optional<int> setup_year);

// Fills the report's table with the keys of `contacts`, in their order, for the report letter
// of `session`.
void fill_report_keys(ReportSession& session, std::span<const ContactRecord> contacts);

}  // namespace qvlox::reporter
