/*
 * Shows a two-page lookup table of section codes and waits for a key on each page. Every piece of
 * text is a span with its own row, column and colours, built into constant tables, so showing a
 * page is only clearing the screen and painting its table. The same tables are handed out as named
 * screens, so a check of those covers exactly what the operator sees. Nothing here keeps state
 * between calls, and the key that turns a page is not passed on.
 */
#include "log/section_abbreviations.hpp"

#include <cstddef>
#include <string_view>

#include "shared/console.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"

namespace qvlox {
namespace {

// Kept at namespace scope because the page tables hold views of its characters, which must live as
// long as the tables do.
constexpr auto kDoubleRule = rule<28>(glyph::kDoubleHorizontal);

// The span keeps a view of s, not a copy, so pass only literals or objects with static storage.
constexpr Span text(int row, int column, std::string_view s) {
  return {row, column, colour::kNormal.fg, colour::kNormal.bg, s};
}
// Differs from text() only in its colours, which set a division's name apart from its sections.
constexpr Span heading(int row, int column, std::string_view s) {
  return {row, column, colour::kBright.fg, colour::kBright.bg, s};
}

// Three columns start at 1, 32 and 60. Row 1 fills columns 1 to 28, 29 to 51 (the title is 23
// characters with its blanks) and 52 to 79. An entry in the third column has 20 characters before
// it passes column 79, and "NEW ENGLAND DIVISION" uses them all.
constexpr Span kPage1[] = {
    // Row 1: 28 times ═, the title, 28 times ═.
    text(1, 1, kDoubleRule),
    text(1, 29, " SECTION ABBREVIATIONS "),
    text(1, 52, kDoubleRule),
    heading(3, 1, "CANADA"),
    heading(3, 32, "DAKOTA DIVISION"),
    heading(3, 60, "MIDWEST DIVISION"),
    text(4, 1, "AB - Alberta"),
    text(4, 32, "MN - Minnesota"),
    text(4, 60, "IA - Iowa"),
    text(5, 1, "BC - British Columbia"),
    text(5, 32, "ND - North Dakota"),
    text(5, 60, "KS - Kansas"),
    text(6, 1, "MB - Manitoba"),
    text(6, 32, "SD - South Dakota"),
    text(6, 60, "MO - Missouri"),
    text(7, 1, "MAR - Maritime, Nfld"),
    text(7, 60, "NE - Nebraska"),
    text(8, 1, "ON - Ontario"),
    heading(8, 32, "DELTA DIVISION"),
    text(9, 1, "PQ - Quebec"),
    text(9, 32, "AR - Arkansas"),
    heading(9, 60, "WEST GULF DIVISION"),
    text(10, 1, "SK - Saskatchewan"),
    text(10, 32, "LA - Louisiana"),
    text(10, 60, "NTX- Northern Texas"),
    text(11, 32, "MS - Mississippi"),
    text(11, 60, "OK - Oklahoma"),
    heading(12, 1, "ATLANTIC DIVISION"),
    text(12, 32, "TN - Tennessee"),
    text(12, 60, "STX- Southern Texas"),
    text(13, 1, "DE - Delaware"),
    text(14, 1, "EPA- Eastern Penn"),
    heading(14, 32, "GREAT LAKES DIVISION"),
    heading(14, 60, "NEW ENGLAND DIVISION"),
    text(15, 1, "MDC- Maryland, DC"),
    text(15, 32, "KY - Kentucky"),
    text(15, 60, "CT - Connecticut"),
    text(16, 1, "SNJ- South New Jersey"),
    text(16, 32, "MI - Michigan"),
    text(16, 60, "EMA- Eastern Mass"),
    text(17, 1, "WNY- West New York"),
    text(17, 32, "OH - Ohio"),
    text(17, 60, "ME - Maine"),
    text(18, 1, "WPA- Western Penn"),
    text(18, 60, "NH - New Hampshire"),
    heading(19, 32, "HUDSON DIVISION"),
    text(19, 60, "RI - Rhode Island"),
    heading(20, 1, "CENTRAL DIVISION"),
    text(20, 32, "ENY- East New York"),
    text(20, 60, "VT - Vermont"),
    text(21, 1, "IL - Illinois"),
    text(21, 32, "NYC- NYC, Long Island"),
    text(21, 60, "WMA- Western Mass"),
    text(22, 1, "WI - Wisconsin"),
    text(22, 32, "NNJ- North New Jersey"),
    text(23, 1, "Press any key to continue ..."),
};

// Two columns, at 4 and 48. The prompt shares row 23 with the last section: its 29 characters end
// at column 29, well short of 48. Entries need not be in column order, since each carries its own
// position.
constexpr Span kPage2[] = {
    // Row 1: 28 times ═, the title, 28 times ═.
    text(1, 1, kDoubleRule),
    text(1, 29, " SECTION ABBREVIATIONS "),
    text(1, 52, kDoubleRule),
    heading(3, 4, "ROCKY MOUNTAIN DIVISION"),
    heading(3, 48, "NORTHWESTERN DIVISION"),
    text(4, 4, "CO - Colorado"),
    text(4, 48, "AK - Alaska"),
    text(5, 4, "NM - New Mexico"),
    text(5, 48, "ID - Idaho"),
    text(6, 4, "UT - Utah"),
    text(6, 48, "MT - Montana"),
    text(7, 4, "WY - Wyoming"),
    text(7, 48, "OR - Oregon"),
    text(8, 48, "WA - Washington"),
    heading(9, 4, "SOUTHEASTERN DIVISION"),
    text(10, 4, "AL - Alabama"),
    heading(10, 48, "PACIFIC DIVISION"),
    text(11, 4, "GA - Georgia"),
    text(11, 48, "EB - East Bay"),
    text(12, 4, "NFL- Northern Florida"),
    text(12, 48, "NV - Nevada"),
    text(13, 4, "SFL- Southern Florida"),
    text(13, 48, "PAC - Pacific"),
    text(14, 4, "WIN- West Indies"),
    text(14, 48, "SV - Sacremento Valley"),
    text(15, 48, "SF - San Francisco"),
    heading(16, 4, "SOUTHWESTERN DIVISION"),
    text(16, 48, "SJV- San Joaquin Valley"),
    text(17, 4, "AZ - Arizona"),
    text(17, 48, "SCV- Santa Clara Valley"),
    text(18, 4, "LAX- Los Angeles"),
    heading(19, 48, "ROANOKE DIVISION"),
    text(19, 4, "ORJ- Orange"),
    text(20, 4, "SDG- San Diego"),
    text(20, 48, "NC - North Carolina"),
    text(21, 4, "SB - Santa Barbara"),
    text(21, 48, "SC - South Carolina"),
    text(22, 48, "VA - Virginia"),
    text(23, 1, "Press any key to continue ..."),
    text(23, 48, "WV - West Virginia"),
};

// A page added to the display must be added here too, or the screen check will not see it.
constexpr NamedScreen kScreens[] = {
    {"section abbreviations, page 1", kPage1},
    {"section abbreviations, page 2", kPage2},
};

// Draws a page on a cleared screen, drops a key typed ahead, and waits for the next key.
void show_page(Console& console, std::span<const Span> page) {
  set_colours(console, colour::kNormal);
  console.clear_screen();
  paint(console, page);
  // Done after painting, so that a key pressed while the page was being drawn is dropped as well
  // and cannot turn it unread.
  console.discard_waiting_key();
  console.wait_key();
}

}  // namespace

void show_section_abbreviations(Console& console) {
  // Both keys are stopped before the first page is drawn and are still stopped on return; turning
  // them on again is left to the caller.
  console.hot_key_stop(HotKey::F1);
  console.hot_key_stop(HotKey::F3);
  show_page(console, kPage1);
  show_page(console, kPage2);
}

// The result refers to static tables, so it stays valid for the whole run.
std::span<const NamedScreen> section_abbreviation_screens() {
  return kScreens;
}

}  // namespace qvlox
