#pragma once
// The row of known calls under the contest screen while a call sign is typed, with the calls
// of a super check partial file (--scp). From the third character typed, row 23 (which the
// contest screen leaves blank from a contact's first key to its end) shows the known calls
// holding the text, best first: the text itself, those starting with it, those holding it
// further in; then, after "N+1:", those one character away from it. A call worked before on
// this band and mode, here or at another station of the club, shows in reverse, and one a
// peer holds names that station. Without the file none of it shows.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "log/known_calls.hpp"
#include "log/state.hpp"

namespace qvlox {

// One call of the row.
struct CheckedCall {
  std::string call;
  bool worked = false;    // worked before on this band and mode
  std::string station;    // the club's station that holds it; empty: none, or this one
  bool one_away = false;  // one character away from the text, not holding it
};

// The calls the row shows for `typed` (upper case), in their order, as many as fit in its 79
// cells; `worked` says of a call whether it was worked before, and by which other station.
struct WorkedBefore {
  bool worked = false;
  std::string station;
};
std::vector<CheckedCall> check_calls(const KnownCalls& known, std::string_view typed,
                                     const std::function<WorkedBefore(std::string_view)>& worked);

// The row drawn for the call sign as typed so far; blanked when fewer than 3 characters are.
void show_call_check(LogProgram& p, std::string_view typed);
// The row blanked, when it holds calls: the contact ended.
void clear_call_check(LogProgram& p);

}  // namespace qvlox
