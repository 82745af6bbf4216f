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
};

// The club's other stations, in the order given.
class PeerLogs {
 public:
  virtual ~PeerLogs() = default;
  // Every station's files read anew.
  virtual std::vector<PeerLog> read() = 0;
};

}  // namespace qvlox
