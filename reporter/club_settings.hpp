#pragma once
// Which log the reports and exports are of: drive A:'s alone, or the club's.

#include <string>

#include "shared/peer_logs.hpp"

namespace qvlox::reporter {

struct ClubSettings {
  PeerLogs* peers = nullptr;  // the other stations; none: drive A:'s log alone
  std::string own_station;    // the name of drive A:'s station, for the messages about its contacts
  bool drop_dupes = false;    // leave out every repeat of a key after its earliest contact
};

}  // namespace qvlox::reporter
