#pragma once
// A call history: the exchange each station sent last time, in the common CSV form. A line
// "!!Order!!,Call,Name,Exch1,Sect,..." names the columns of the lines after it, one station a
// line ("K1ABC,JOHN,3A,CT"); "#" starts a comment. The entry screen offers a complete call's
// items in their fields (see log/entry_loop.cpp): a column named as the item is (CLASS,
// SECTION, NAME, ...), else for Field Day Exch1 for the class and Sect for the section, else
// Exch1 for the 2nd item and Exch2 for the 3rd.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qvlox {

class CallHistory {
 public:
  // The stations of a file's text. A line before the first "!!Order!!" line, or whose call is
  // no call sign, is skipped and counted in `skipped`; a text with no "!!Order!!" line naming a
  // Call column is none, with `error` saying so.
  static std::optional<CallHistory> from_text(std::string_view text, std::size_t& skipped,
                                              std::string& error);

  std::size_t size() const { return stations_.size(); }
  // The value the history holds for `call` in the column named `column` (upper case), when it
  // is not empty.
  std::optional<std::string> value(std::string_view call, std::string_view column) const;
  // What it offers `call` for the exchange item `item_name` of the setup, the 2nd or 3rd item.
  std::optional<std::string> offer(std::string_view call, std::string_view item_name, int item,
                                   bool field_day) const;

 private:
  // Each station's values by column name, upper case.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> stations_;
};

std::optional<CallHistory> read_call_history(const std::filesystem::path& file,
                                             std::size_t& skipped, std::string& error);

}  // namespace qvlox
