#pragma once
// The log of drive A: as the Cabrillo and ADIF exports read it: every contact with its time
// in UTC, the deleted entries and the records that cannot be read counted apart.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "club/club_settings.hpp"
#include "shared/clock.hpp"
#include "shared/platform.hpp"
#include "shared/radio_plan.hpp"
#include "shared/score.hpp"

namespace qvlox::reporter {

struct ExportContact {
  int number = 0;        // of its record at its station
  std::string station;   // the station that logged it, in a club's log; empty for drive A:'s alone
  std::string own_call;  // the call of that station's setup
  // The fields as stored (code page 437), without the blanks around them.
  std::string call_sign;
  std::string band;
  std::string mode;
  std::string exchange_2;
  std::string exchange_3;
  ClockReading utc;
  bool logged_local = false;   // stamped "L" and converted
  int utc_offset_minutes = 0;  // of the local time it was logged in
  // What its station's radio gave for it, when the frequency lies in the contact's band.
  std::optional<ContactFrequency> frequency;
};

struct ExportLog {
  // The setup, its texts without trailing blanks.
  std::string operator_call;
  std::string contest_name;
  std::string exch2_name;
  std::string exch3_name;
  std::optional<int> year;  // none when the setup's cannot be read
  PointSchedule points;
  float multiplier = 1;           // the setup's, or the one --power-multiplier gives
  bool multiplier_given = false;  // by --power-multiplier

  // In time order (UTC), station by station among equal times, then by contact number.
  std::vector<ExportContact> contacts;
  int deleted = 0;           // entries blanked out by a correction
  int unreadable = 0;        // records holding control bytes, a call sign with a blank or a date or
                             // time that cannot be read, a time without a zone letter and none to
                             // take, a local time of a repeated hour that cannot be placed, a last
                             // one cut short
  int damaged = 0;           // records of drive A: that hold no contact
  int repeats = 0;           // left out by --drop-dupes
  int peers_unreadable = 0;  // stations left out because their files cannot be read
  // For standard error: a line for a setup year that cannot be read, for each damaged or
  // cut-short record of drive A:, for each peer
  // left out, and then in station and record order for each record that cannot be read and
  // each time that took its zone from its station's other contacts.
  std::vector<std::string> messages;
  // In a club's log: the older logs of the contest set aside at its stations.
  std::vector<SetAsideLog> set_aside;

  // Whether records or stations of the log are left out because they cannot be read.
  bool lacks_unreadable() const { return unreadable + damaged + peers_unreadable > 0; }

  bool is_field_day() const;
  bool is_cq_contest() const;
};

// Reads the setup and the contacts of drive A:, and with peers in `club` every other station's
// contacts of the same contest. Contacts stamped "L" are converted to UTC at
// `utc_offset_minutes`, or by this machine's time zone (TZ honoured) for their date when it
// is empty; a time of the hour that a change back to winter time repeats is placed in the pass
// that its station's contacts before and after it leave, and left out and named when they
// leave both or neither. A time stored without a zone letter (a correction typed as its prompt
// shows it) takes the zone of its station's other contacts. A record that cannot be read is left
// out and named. A setup year that cannot be read is named, and each contact then dated by the
// two-digit year of its own date alone. The multiplier is the one `club` gives, when it gives
// one. A log that is not there is a std::runtime_error saying so.
ExportLog read_export_log(Drives& drives, std::optional<int> utc_offset_minutes,
                          const ClubSettings& club = {});

// "contact 12", or "contact 12 of TENT2" in a club's log.
std::string contact_label(const ExportContact& contact);

// A local date and time in UTC, and the offset used, in minutes east of UTC; in the hour that
// a change back to winter time repeats (by this machine's time zone), its later pass too.
struct UtcOfLocal {
  ClockReading utc;
  int offset_minutes = 0;
  std::optional<ClockReading> later_utc;
  int later_offset_minutes = 0;
};
UtcOfLocal utc_of_local(const ClockReading& local, std::optional<int> utc_offset_minutes);

}  // namespace qvlox::reporter
