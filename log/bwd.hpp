#pragma once
// The contest screen: the worked grid, the status panel and the entry fields, static parts
// from a table of spans, the rest from the texts it is given.

#include <span>
#include <string_view>

#include "shared/console.hpp"
#include "shared/platform.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {

// Grid print columns of the eight modes (VOICE ... extra mode) and the first grid row.
inline constexpr int kModePrintColumns[8] = {12, 18, 24, 30, 36, 43, 50, 57};
inline constexpr int kFirstGridRow = 4;

// Arms F1 and F2, then draws the whole screen; colour 7 on 0 afterwards.
void draw_status_screen(Console& console, const ClockReading& today, std::string_view contest_name,
                        std::string_view operator_call, std::string_view exch2_name,
                        std::string_view exch3_name, std::string_view extra_band_label,
                        std::string_view extra_mode_label);

// The static spans of the contest screen (frame, headings, labels, dashes).
std::span<const Span> contest_screen_spans();

// The column where a text of length `length` is centred on `center` (halves to even).
int centred_column(int center, int length);

}  // namespace qvlox
