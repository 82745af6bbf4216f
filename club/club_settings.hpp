#pragma once
// Which log the reports and exports are of: drive A:'s alone, or the club's.

#include <optional>
#include <string>
#include <vector>

#include "shared/peer_logs.hpp"

namespace qvlox::reporter {

struct ClubSettings {
  PeerLogs* peers = nullptr;  // the other stations; none: drive A:'s log alone
  std::string own_station;    // the name of drive A:'s station, for the messages about its contacts
  bool drop_dupes = false;    // leave out every repeat of a key after its earliest contact
  std::optional<int> power_multiplier;  // in place of the Field Day log's own
  bool include_set_aside = false;       // the logs of the contest set aside by a new log count too
};

// An older log of the contest that a new log set aside at a station.
struct SetAsideLog {
  std::string station;    // the station's name
  std::string folder;     // the OLD- folder it is in
  int contacts = 0;       // the contacts it holds, damaged records not counted
  bool taken_in = false;  // with --include-set-aside: its contacts count as the station's
};

// What a report or an export leaves out, for standard error.
struct LeftOut {
  std::vector<std::string> lines;  // one for each record or station left out, saying why
  // How many of them were left out because they cannot be read (a damaged record, a peer
  // whose files cannot be read): the report or file then lacks contacts of the log.
  int unreadable = 0;
  std::vector<SetAsideLog> set_aside;  // named in `lines` when left out
};

// The exit status of a job without a screen that was done, but without some of the log's
// contacts: records or stations that cannot be read, or contacts an export cannot take.
inline constexpr int kStatusWrittenWithContactsLeftOut = 3;

}  // namespace qvlox::reporter
