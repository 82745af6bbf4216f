/*
 * Parses a comma-separated station list into a map from call to values by column name, and answers
 * lookups from it. The reading function loads the text and from_text fills the map under the
 * latest order line. Afterwards offer picks a column and value does the lookup. Fields and column
 * names are upper-cased on reading, so lookups must use upper case.
 */
#include "log/call_history.hpp"

#include <algorithm>

#include "log/known_calls.hpp"
#include "shared/keys.hpp"

namespace qvlox {

namespace {

// The widest exchange field: a longer value is not offered.
constexpr std::size_t kWidestItem = 12;

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '"'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> fields;
  // Returns at least one field, so front() is safe for the caller; empty fields are kept, so
  // "A,,B" gives three and positions still match the columns.
  for (;;) {
    const std::size_t comma = line.find(',');
    fields.push_back(keys::upper_case(std::string(trimmed(line.substr(0, comma)))));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

}  // namespace

std::optional<CallHistory> CallHistory::from_text(std::string_view text, std::size_t& skipped,
                                                  std::string& error) {
  skipped = 0;
  CallHistory history;
  std::vector<std::string> columns;
  std::size_t call_column = 0;
  bool ordered = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trimmed(text.substr(0, end));
    // The last line may lack a newline: end is then the text's size, and end + 1 would run past
    // it.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == '#') continue;
    std::vector<std::string> fields = fields_of(line);
    if (fields.front() == "!!ORDER!!") {
      // The marker itself is dropped, so column 0 lines up with field 0 of a station line:
      // "!!Order!!,Call,Name" puts CALL at 0.
      columns.assign(fields.begin() + 1, fields.end());
      const auto call = std::find(columns.begin(), columns.end(), "CALL");
      ordered = call != columns.end();
      call_column = static_cast<std::size_t>(call - columns.begin());
      continue;
    }
    if (!ordered || fields.size() <= call_column || !is_known_call_form(fields[call_column])) {
      ++skipped;
      continue;
    }
    // A call listed again overwrites the columns its new line reaches, even with empty values, and
    // keeps the others.
    auto& values = history.stations_[fields[call_column]];
    for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
      if (i != call_column) values[columns[i]] = fields[i];
    }
  }
  if (!ordered) {
    error = "no \"!!Order!!\" line naming a Call column";
    return std::nullopt;
  }
  return history;
}

std::optional<std::string> CallHistory::value(std::string_view call,
                                              std::string_view column) const {
  const auto station = stations_.find(std::string(call));
  if (station == stations_.end()) return std::nullopt;
  const auto found = station->second.find(std::string(column));
  if (found == station->second.end() || found->second.empty() ||
      found->second.size() > kWidestItem) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<std::string> CallHistory::offer(std::string_view call, std::string_view item_name,
                                              int item, bool field_day) const {
  // An empty or too wide value counts as none here, so the general columns are tried next.
  if (auto named = value(call, keys::upper_case(std::string(item_name)))) return named;
  if (field_day) return value(call, item == 2 ? "EXCH1" : "SECT");
  return value(call, item == 2 ? "EXCH1" : "EXCH2");
}

std::optional<CallHistory> read_call_history(const std::filesystem::path& file,
                                             std::size_t& skipped, std::string& error) {
  const std::optional<std::string> text = read_list_file(file, error);
  if (!text) return std::nullopt;
  return CallHistory::from_text(*text, skipped, error);
}

}  // namespace qvlox
