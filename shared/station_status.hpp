#pragma once
// The status file a club's station keeps in its own drive folder, beside the data files, so
// that the other stations know which band and mode it is on now, whether its log still runs
// and how its clock reads. One record of fixed length, written over in place; replication
// carries it like the data files.
//
// Layout of QVLOX.STA (79 bytes, ASCII, fields blank-padded on the right):
//   offset  0, 20 bytes  the station's name
//   offset 20,  7 bytes  the band in use, as stamped on contacts ("20 Mtr")
//   offset 27,  5 bytes  the mode in use ("CW")
//   offset 32, 20 bytes  the station's clock in UTC when written: "2024-06-15T18:04:33Z"
//   offset 52,  5 bytes  the number of contacts in its log, right-aligned
//   offset 57, 20 bytes  the machine's clock in UTC when written, without the setting of the
//                        log's clock: when it was written, for the machines of the club
//   offset 77,  2 bytes  CR LF
// It is written about once a minute while the log runs, and at each band or mode change. A
// record of 59 bytes, CR LF at offset 57, is one of an earlier version, without the machine's
// clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvlox {

inline constexpr std::string_view kStatusFile = "QVLOX.STA";
inline constexpr int kStatusRecordLength = 79;
// The length of a record without the machine's clock, as earlier versions write it.
inline constexpr int kShortStatusRecordLength = 59;

struct StationStatus {
  std::string station;
  std::string band;
  std::string mode;
  std::int64_t utc_seconds = 0;  // the station's clock, seconds since 1970-01-01 00:00 UTC
  int contacts = 0;
  // The machine's clock when written, in seconds since 1970-01-01 00:00 UTC; none in a
  // record of an earlier version.
  std::optional<std::int64_t> machine_utc_seconds;
};

std::string encode_status(const StationStatus& status);
// The status a record holds; none when it is not one (short, or a field that does not read).
// A machine's clock that does not read is left out.
std::optional<StationStatus> decode_status(std::string_view bytes);

}  // namespace qvlox
