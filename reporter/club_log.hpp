#pragma once
// The log of a club: the contacts of several stations taken as one, for reports over all of
// them. Each station stays within its own 4000 contacts; the club's table has room for all.

#include <span>
#include <string>
#include <vector>

#include "reporter/report_session.hpp"
#include "shared/dupe_key.hpp"
#include "shared/records.hpp"

namespace qvlox::reporter {

// One station's contacts in record order.
struct StationContacts {
  std::string station;
  std::vector<ContactRecord> contacts;
};

// Every station's contacts in one table: station after station, each in record order.
std::vector<ContactRecord> merge_station_contacts(std::span<const StationContacts> stations);

// The contacts without the repeats of a duplicate key (made by `rule`): of the contacts sharing a
// key only the earliest by date and time stays, the first in table order among equal times.
// The table order of the contacts kept is unchanged.
std::vector<ContactRecord> drop_repeated_keys(std::span<const ContactRecord> contacts,
                                              const DupeRule& rule);

// Fills the report's table with the keys of `contacts` for the report letter of `session`:
// positions 1 to n, then the empty end entry at n + 1, which becomes record_end.
void fill_report_keys(ReportSession& session, std::span<const ContactRecord> contacts);

}  // namespace qvlox::reporter
