#pragma once
// The questions of a new log's setup: the printout, the own call sign, the contest name, the
// names of the exchange items and the same-station rule. The help menu asks several of them
// again on their own.

#include "log/state.hpp"

namespace qvlox {

// The questions from the printout on, in their order; a Field Day asks no exchange names and
// has no same-station rule.
void ask_setup_questions(LogProgram& p);

// Asks the printout question until Y or N; Y resets the printer. A printer that refuses the
// reset shows the error box and the question again.
void ask_printout(LogProgram& p);
void ask_operator_call(LogProgram& p);
void ask_contest_name(LogProgram& p);
void ask_exch2_name(LogProgram& p);
void ask_exch3_name(LogProgram& p);
void ask_same_station_rule(LogProgram& p);

}  // namespace qvlox
