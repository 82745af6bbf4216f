#pragma once
// Other stations' logs as the reports over a club's log take them: each station's data files
// read whole, once per report.

#include <optional>
#include <string>
#include <vector>

#include "shared/records.hpp"

namespace qvlox {

// What one other station's folder held when it was read.
struct PeerLog {
  std::string station;  // the name the station goes by
  // Why the folder or one of its data files could not be read; empty when they were.
  std::string problem;
  std::optional<SetupRecord> setup;  // none: no setup record
  // In record order, up to the last record that holds a contact; a damaged record before it
  // (one that holds none) keeps its place, decoded as it is, and its number is in `damaged`.
  std::vector<ContactRecord> contacts;
  std::vector<int> damaged;  // record numbers, ascending
  // The records of its frequency file (radio_plan.hpp) as read; empty when it has none.
  std::string frequencies;
  // The older logs a new log set aside in its folder, each read as a station's log is and
  // named (`station`) by its OLD- folder, in name order (the order they were set aside in).
  std::vector<PeerLog> set_aside;
};

// The club's other stations, in the order given.
class PeerLogs {
 public:
  virtual ~PeerLogs() = default;
  // Every station's files read anew.
  virtual std::vector<PeerLog> read() = 0;
  // The older logs set aside in drive A:'s folder, as PeerLog::set_aside holds a station's.
  virtual std::vector<PeerLog> own_set_aside() { return {}; }
};

}  // namespace qvlox
