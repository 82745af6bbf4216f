/*
 * Reduces a log to one CSV row per call sign through a map, which also puts the rows in call
 * order.
 */
#include "reporter/call_history_file.hpp"

#include <algorithm>
#include <map>

#include "shared/contest_name.hpp"

namespace qvlox::reporter {

namespace {

std::string column_value(std::string value) {
  std::replace(value.begin(), value.end(), ',', ' ');
  return value;
}

}  // namespace

std::string call_history_text(const ExportLog& log) {
  // The contacts are in time order: a later one's exchange replaces an earlier one's.
  std::map<std::string, const ExportContact*> latest;
  // The map points into log.contacts, so the log must stay unchanged until the rows are written.
  for (const ExportContact& contact : log.contacts) latest[contact.call_sign] = &contact;
  std::string text = "# " + log.contest_name + ": " + std::to_string(latest.size()) +
                     " stations, the exchange of each one's latest contact\n";
  text += is_field_day_name(log.contest_name) ? "!!Order!!,Call,Exch1,Sect\n"
                                              : "!!Order!!,Call,Exch1,Exch2\n";
  for (const auto& [call, contact] : latest) {
    // The names shift by one: exchange_2 goes under Exch1, exchange_3 under Exch2 or Sect.
    text += column_value(call) + "," + column_value(contact->exchange_2) + "," +
            column_value(contact->exchange_3) + "\n";
  }
  return text;
}

}  // namespace qvlox::reporter
