#pragma once
// The ARRL and RAC sections a Field Day entry may send, as the ARRL lists them today (71 ARRL
// sections, 14 RAC sections), and DX for a station outside them. The section-abbreviation
// screens of log keep their own, older list.

#include <string_view>

namespace qvlox {

inline constexpr std::string_view kSections =
    "CT EMA ME NH RI VT WMA ENY NLI NNJ NNY SNJ WNY DE EPA MDC WPA AL GA KY NC NFL PR SC SFL TN "
    "VA VI WCF AR LA MS NM NTX OK STX WTX EB LAX ORG PAC SB SCV SDG SF SJV SV AK AZ EWA ID MT NV "
    "OR UT WWA WY MI OH WV IL IN WI CO IA KS MN MO ND NE SD AB BC GH MB NB NL NS ONE ONN ONS PE "
    "QC SK TER DX";

}  // namespace qvlox
