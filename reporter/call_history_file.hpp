#pragma once
// The log (the club's, with peers) as a call history in the common CSV form, so that this
// contest's exchanges are offered at the next one (log --call-history).

#include <string>

#include "club/export_log.hpp"

namespace qvlox::reporter {

// "!!Order!!,Call,Exch1,Sect" for Field Day (the class and the section), else
// "!!Order!!,Call,Exch1,Exch2", then one line a call: the exchange of its latest contact. A
// comma in a value, which would start a column of its own, becomes a blank.
std::string call_history_text(const ExportLog& log);

}  // namespace qvlox::reporter
