#pragma once
// The row of known calls under the contest screen while a call sign is typed, with the calls
// of a super check partial file (--scp) and the club's own calls of this contest. From the
// third character typed, row 23 (which the contest screen leaves blank from a contact's first
// key to its end) shows the known calls holding the text, best first: the text itself, those
// starting with it, those holding it further in; then, after "N+1:", those one character away
// from it. A call worked before on this band and mode, here or at another station of the club,
// shows in reverse; with peers, a call of the club is followed by the station that logged it.
// Without the file none of it shows.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "log/known_calls.hpp"
#include "log/state.hpp"

namespace qvlox {

// What the row says of a call beside it.
struct CallMarks {
  bool worked = false;  // worked before on this band and mode
  std::string station;  // the club's station that logged it; empty: none said
};

// One call of the row.
struct CheckedCall {
  std::string call;
  CallMarks marks;
  bool one_away = false;  // one character away from the text, not holding it
};

// The calls the row shows for `typed` (upper case), from `known` and `club` together, in their
// order, as many as fit in its 79 cells; `marks` gives each call's marks.
std::vector<CheckedCall> check_calls(const KnownCalls& known, const KnownCalls& club,
                                     std::string_view typed,
                                     const std::function<CallMarks(std::string_view)>& marks);

// The row drawn for the call sign as typed so far; blanked when fewer than 3 characters are.
void show_call_check(LogProgram& p, std::string_view typed);
// The row blanked, when it holds calls: the contact ended.
void clear_call_check(LogProgram& p);
// While the entry loop waits: the club's calls that are new, this log's and its peers', taken
// into the known calls, a few hundred records at a time.
void tend_club_calls(LogProgram& p);

}  // namespace qvlox
