#pragma once
// CW from the entry screen: the messages of F4 to F12 with their fields filled, Esc to stop
// what is being sent, Page Up and Page Down for the speed, and row 25 saying how the keyer
// stands. The keys only send: no field, record or count changes.

#include <optional>
#include <string>
#include <string_view>

#include "log/state.hpp"

namespace qvlox {

// The messages built in: CQ, the exchange, TU, "?", "AGN", his call and my call on F4 to F10.
const CwMessageTexts& default_cw_messages();

// The messages of a file's text: lines "N TEXT" (or "FN TEXT") with N from 4 to 12, blank
// lines and lines that begin with "#" aside; a key the file leaves out sends nothing. Nothing,
// with the line and the fault in `error`, for a line that is none of these or a text with a
// field or a character the keyer cannot send.
std::optional<CwMessageTexts> parse_cw_messages(std::string_view text, std::string& error);

// What the fields of the entry as it stands make of `message`.
struct CwFields {
  std::string my_call;   // {MYCALL}
  std::string call;      // {CALL}
  std::string exchange;  // {EXCH}
  int next_number = 1;   // {NR}
};
std::string fill_cw_message(std::string_view message, const CwFields& fields);

// Takes the keys of the keyer (F4 to F12, Esc, Page Up, Page Down) at every key read of the
// log outside the hot keys' screens; row 25 says the speed and the message being sent.
void install_cw_keys(LogProgram& p);

// "Enter sends message": the steps of a contact at which Enter sends, with --esm.
enum class EsmStep {
  empty_call,  // Enter on an empty call field: the CQ (F4)
  call,        // a call sign taken: his call (F9) and the exchange (F5)
  stored,      // the contact stored from its last item: TU (F6)
};
// Sends the step's message; false, sending nothing, without a keyer and --esm.
bool send_esm(LogProgram& p, EsmStep step);

// Row 25 as the keyer stands now: "CW 28 WPM" and the message being sent, or "CW: keyer not
// answering"; after the radio's line, on the same row, with a radio. Nothing without a keyer.
void show_keyer_line(LogProgram& p);

}  // namespace qvlox
