#pragma once
// The contacts WSJT-X (or JTDX) logs, stored as contacts of this log as if typed: the call
// sign, the exchange received split into the log's items, the band of the transmit frequency,
// the mode as WSJT-X names it counted in the extra (data) mode column, the date and time of
// the contact's end; the same duplicate check as a typed contact. Row 24 says what came, row 25
// (without a radio) what WSJT-X's Status says, or how long it has been quiet.

#include <vector>

#include "log/state.hpp"
#include "platform/wsjtx_link.hpp"

namespace qvlox {

// A contact of a QSO Logged or Logged ADIF message, as the log stores it; none for another
// message, or one without a call sign.
struct WsjtxContact {
  std::string call_sign;
  std::string exchange_2;
  std::string exchange_3;
  std::string mode;  // as WSJT-X names it, upper case
  std::int64_t hertz = 0;
  std::optional<wsjtx::UtcTime> end;  // none when the message carries no time
};
std::optional<WsjtxContact> wsjtx_contact(const wsjtx::Message& message, const ContestSetup& setup);

// Stores the contacts of `arrivals` that the log does not hold yet (taken from the journal at
// the start, or from the link while the entry screen is idle) and keeps what the others say
// for row 25; true when a contact was stored or row 24 was written.
bool take_wsjtx_arrivals(LogProgram& p, const std::vector<WsjtxArrival>& arrivals);
// What the link heard since the last call, taken; true as take_wsjtx_arrivals. Nothing
// without a link.
bool take_wsjtx(LogProgram& p);
// The log's contacts as they are on the data drive, noted as taken, so that a contact of the
// journal that the log holds already is not stored again.
void note_stored_contacts(LogProgram& p);
// A new log begins: what the journal holds belongs to the log before it, so it is copied into
// a file of its own beside it (named as an older log's folder, with .WSJ) and the journal
// starts empty; none of it is stored in the new log.
void set_journal_aside(LogProgram& p);
// Row 25 without a radio: "WSJT-X 20 Mtr FT8 14.074.00", or "WSJT-X: not heard since
// hh:mm:ss" once it has been quiet for a while. Nothing without a link, or with a radio.
void show_wsjtx_line(LogProgram& p);

}  // namespace qvlox
