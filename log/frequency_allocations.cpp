/*
 * Builds the amateur band screens and their notes as compile-time tables of coloured text spans,
 * then draws them on request and waits for keys. Small helpers fix the column and colour of each
 * piece, band_screen and note_screen join the pieces with the shared title bar and prompts, and
 * the finished arrays feed two tables, one for lookup by band code and one naming the screens. A
 * key from the help menu goes through allocation_band_code to a band code, which
 * show_frequency_allocations turns into a screen, followed by the notes the operator asks for. The
 * tables are constants, so no state is kept between calls.
 */
#include "log/frequency_allocations.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "shared/console.hpp"
#include "shared/keys.hpp"
#include "shared/screen_colours.hpp"

namespace qvlox {
namespace {

// Size of the character array behind a title bar. The fixed positions of the edition text depend
// on it, so a narrower row would need those moved as well.
constexpr int kRowWidth = 80;

// Row 1 of every screen here: 80 characters, the title from its column, "1/88" in columns 76
// to 79 and a blank in column 80, drawn in reverse video.
struct TitleBar {
  // The bare title, without padding or edition, which kScreens uses as the screen's name. It views
  // the text given to the constructor, so that text must outlive the bar; the bars here are given
  // string literals.
  std::string_view title;
  std::array<char, kRowWidth> chars;
  // The column counts from 1 and the array from 0. "2 METER BAND" at column 35 fills indexes 34 to
  // 45, which leaves 34 blanks on either side. The length is not tested at run time, but the bars
  // are constexpr, so a title running past the array stops the compilation.
  constexpr TitleBar(std::string_view text, int column) : title(text), chars() {
    // The blanks come first because the two copies below fill only part of the row, and the rest
    // must still be drawn as spaces to carry the reverse background across it.
    chars.fill(' ');
    std::copy(text.begin(), text.end(), chars.begin() + (column - 1));
    constexpr std::string_view edition = "1/88";
    // Index 75 is column 76, and four characters end at column 79. This copy comes after the
    // title, so a title reaching that far would lose its end to the edition; the longest ones here
    // start at column 21 and end at column 58.
    std::copy(edition.begin(), edition.end(), chars.begin() + 75);
  }
  // Points into this object's own array, so the result is valid only while the bar exists.
  constexpr std::string_view view() const { return {chars.data(), chars.size()}; }
};

// Normal text, colour 7 on 0. The columns of the licence table and the key prompt are built on it,
// so a change of colour here reaches them all.
constexpr Span line(int row, int column, std::string_view text) {
  return {row, column, 7, 0, text};
}
// Colour 1 on 0, used for the column headings so that they stand apart from the normal text under
// them.
constexpr Span blue(int row, int column, std::string_view text) {
  return {row, column, 1, 0, text};
}
// The licence class, code privilege and voice privilege of a band screen line.
constexpr Span licence(int row, std::string_view text) {
  return line(row, 1, text);
}
// Also used alone for a second frequency range on the row below its class, where the licence and
// voice columns stay empty. A text may take 35 characters before it runs into the voice column at
// 50.
constexpr Span code(int row, std::string_view text) {
  return line(row, 15, text);
}
constexpr Span voice(int row, std::string_view text) {
  return line(row, 50, text);
}
// Colours 0 on 7 are the normal pair swapped. The text comes from view(), which points into the
// bar, so each bar is a named constant at namespace scope and not a temporary made in the call.
constexpr Span title_span(const TitleBar& bar) {
  return {1, 1, 0, 7, bar.view()};
}

// Row 23 is taken on band and note screens alike. Band screens also use row 22 for their prompt,
// so their own lines must end by row 21, while those of a note screen may reach row 22.
constexpr Span kKeyPrompt = line(23, 1, "Press any key to continue...");

// Joins the arrays in argument order into one array that owns its spans. At least one part is
// needed, since the sum of the sizes has no value for an empty pack.
template <std::size_t... sizes>
constexpr auto concat(const std::array<Span, sizes>&... parts) {
  // The length is the sum of the part sizes, known to the compiler, so the copies fill the array
  // exactly. The spans are value-initialised first because a constant expression may not leave
  // them unset.
  std::array<Span, (sizes + ...)> out{};
  // Each copy returns the position after its last span, and the next one starts there. The comma
  // fold runs from left to right, which keeps the parts in order.
  auto at = out.begin();
  ((at = std::copy(parts.begin(), parts.end(), at)), ...);
  return out;
}

// A band screen: title bar, the CODE and VOICE headings, the class lines, the heading row of
// the emission lines, the emission lines and the two prompts.
template <std::size_t classes, std::size_t emissions>
constexpr auto band_screen(const TitleBar& title, const Span (&class_lines)[classes],
                           int heading_row, const Span (&emission_lines)[emissions]) {
  // The counts are deduced from the braced lists, so a line can be added to a table without
  // changing a number elsewhere. For the 30 meter screen this gives 3 + 15 + 2 + 2 + 2 = 24 spans.
  // The lists are copied, so the result does not depend on the temporary arrays they arrive in.
  return concat(
      std::array{title_span(title), blue(3, 15, "CODE"), blue(3, 50, "VOICE")},
      std::to_array(class_lines),
      std::array{blue(heading_row, 1, "EMMISSIONS ALLOWED"), blue(heading_row, 69, "LIMITATIONS")},
      std::to_array(emission_lines),
      std::array{line(22, 1, "Press L for limitations or E for emissions designators or -"),
                 kKeyPrompt});
}

// A screen of notes: title bar, the lines, the key prompt.
template <std::size_t count>
constexpr auto note_screen(const TitleBar& title, const Span (&lines)[count]) {
  // The same joining without headings or the L and E prompt, because no further screen can be
  // chosen from a note.
  return concat(std::array{title_span(title)}, std::to_array(lines), std::array{kKeyPrompt});
}

// clang-format off
constexpr TitleBar k23CmTitle("23 CENTIMETER BAND", 32);
// A list of emissions too long for one row goes on under its first designator: "1240 to 1300 MHz -
// " is 19 characters long, so the second row starts at column 20. The entry under LIMITATIONS
// stands on the last row of the list.
constexpr auto k23Cm = band_screen(
    k23CmTitle,
    {
      licence(5, "NOVICE"), code(5, "1270 to 1295 MHz"), voice(5, "1270 to 1295 MHz"),
      licence(7, "TECHNICIAN"), code(7, "1240 to 1300 MHz"), voice(7, "1240 to 1300 MHz"),
      licence(9, "GENERAL"), code(9, "1240 to 1300 MHz"), voice(9, "1240 to 1300 MHz"),
      licence(11, "ADVANCED"), code(11, "1240 to 1300 MHz"), voice(11, "1240 to 1300 MHz"),
      licence(13, "EXTRA"), code(13, "1240 to 1300 MHz"), voice(13, "1240 to 1300 MHz"),
    },
    15,
    {
      line(17, 1, "1240 to 1300 MHz - N0N,A1A,A2A,A2B,A3E,A3C,A3F,F1B,"),
      line(18, 20, "F2B,F3E,G3E,F3C,F3F."), line(18, 74, "#3"),
    });

constexpr TitleBar k33CmTitle("33 CENTIMETER BAND", 32);
// The frequencies have one more digit group than on the screen before, so the prefix "902.0 to
// 928.0 MHz - " takes 21 characters and the second row starts at column 22.
constexpr auto k33Cm = band_screen(
    k33CmTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "902.0 to 928.0 MHz"), voice(7, "902.0 to 928.0 MHz"),
      licence(9, "GENERAL"), code(9, "902.0 to 928.0 MHz"), voice(9, "902.0 to 928.0 MHz"),
      licence(11, "ADVANCED"), code(11, "902.0 to 928.0 MHz"), voice(11, "902.0 to 928.0 MHz"),
      licence(13, "EXTRA"), code(13, "902.0 to 928.0 MHz"), voice(13, "902.0 to 928.0 MHz"),
    },
    15,
    {
      line(17, 1, "902.0 to 928.0 MHz - N0N,A1A,A2A,A2B,A3E,A3C,A3F,F1B,"),
      line(18, 22, "F2B,F3E,G3E,F3C,F3F,F8E,P0N."), line(18, 73, "NONE"),
    });

constexpr TitleBar k70CmTitle("70 CENTIMETER BAND", 32);
constexpr auto k70Cm = band_screen(
    k70CmTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "420.0 to 450.0 MHz"), voice(7, "420.0 to 450.0 MHz"),
      licence(9, "GENERAL"), code(9, "420.0 to 450.0 MHz"), voice(9, "420.0 to 450.0 MHz"),
      licence(11, "ADVANCED"), code(11, "420.0 to 450.0 MHz"), voice(11, "420.0 to 450.0 MHz"),
      licence(13, "EXTRA"), code(13, "420.0 to 450.0 MHz"), voice(13, "420.0 to 450.0 MHz"),
    },
    15,
    {
      line(17, 1, "420.0 to 450.0 MHz - N0N,A1A,A2A,A2B,A3E,A3C,A3F,F1B,"),
      line(18, 22, "F2B,F3E,G3E,F3C,F3F."), line(18, 74, "#3"),
    });

constexpr TitleBar k125MTitle("1.25 METER BAND", 33);
constexpr auto k125M = band_screen(
    k125MTitle,
    {
      licence(5, "NOVICE"), code(5, "222.1 to 223.91 MHz"), voice(5, "222.1 to 223.91 MHz"),
      licence(7, "TECHNICIAN"), code(7, "220.0 to 225.00 MHz"), voice(7, "220.0 to 225.00 MHz"),
      licence(9, "GENERAL"), code(9, "220.0 to 225.00 MHz"), voice(9, "220.0 to 225.00 MHz"),
      licence(11, "ADVANCED"), code(11, "220.0 to 225.00 MHz"), voice(11, "220.0 to 225.00 MHz"),
      licence(13, "EXTRA"), code(13, "220.0 to 225.00 MHz"), voice(13, "220.0 to 225.00 MHz"),
    },
    15,
    {
      line(17, 1, "220.0 to 225.0 MHz - N0N,A1A,A2A,A2B,A3E,A3C,A3F,F1B,"),
      line(18, 22, "F2B,F3E,G3E,F3C,F3F."), line(18, 73, "#3"),
    });

constexpr TitleBar k2MTitle("2 METER BAND", 35);
constexpr auto k2M = band_screen(
    k2MTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "144.0 to 148.0 MHz"), voice(7, "144.1 to 148.0 MHz"),
      licence(9, "GENERAL"), code(9, "144.0 to 148.0 MHz"), voice(9, "144.1 to 148.0 MHz"),
      licence(11, "ADVANCED"), code(11, "144.0 to 148.0 MHz"), voice(11, "144.1 to 148.0 MHz"),
      licence(13, "EXTRA"), code(13, "144.0 to 148.0 MHz"), voice(13, "144.1 to 148.0 MHz"),
    },
    15,
    {
      line(17, 1, "144.0 to 148.0 MHz - A1A."), line(17, 73, "NONE"),
      line(18, 1, "144.1 to 148.0 MHz - N0N,A2A,A2B,A3E,A3C,A3F,F1B,F2B,F3E,G3E,F3C,F3F,"),
      line(19, 22, "F3E,G3E,F3C,F3F."), line(19, 73, "NONE"),
    });

constexpr TitleBar k6MTitle("6 METER BAND", 35);
// The emission rows are split by frequency range and not by licence class: each range has its own
// row and its own limitation entry.
constexpr auto k6M = band_screen(
    k6MTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "50.0 to 54.0 MHz"), voice(7, "50.1 to 54.0 MHz"),
      licence(9, "GENERAL"), code(9, "50.0 to 54.0 MHz"), voice(9, "50.1 to 54.0 MHz"),
      licence(11, "ADVANCED"), code(11, "50.0 to 54.0 MHz"), voice(11, "50.1 to 54.0 MHz"),
      licence(13, "EXTRA"), code(13, "50.0 to 54.0 MHz"), voice(13, "50.1 to 54.0 MHz"),
    },
    15,
    {
      line(17, 1, "50.0 to 54.0 MHz - A1A."), line(17, 73, "NONE"),
      line(18, 1, "50.1 to 54.0 MHz - A2A,A2B,A3E,A3C,A3F,F1B,F2B,F3E,G3E,F3C,F3F."),
      line(18, 73, "NONE"),
      line(19, 1, "51.0 to 54.0 MHz - N0N."), line(19, 73, "NONE"),
    });

constexpr TitleBar k10MTitle("10 METER BAND", 34);
// The code column gives Novice and Technician 28.1 to 28.5 MHz, but the F1B row carries #4, the
// note that bars both classes from that emission. The two parts of the screen have to be read, and
// changed, together.
constexpr auto k10M = band_screen(
    k10MTitle,
    {
      licence(5, "NOVICE"), code(5, "28.1 to 28.5 MHz"), voice(5, "28.3 to 28.5 MHz"),
      licence(7, "TECHNICIAN"), code(7, "28.1 to 28.5 MHz"), voice(7, "28.3 to 28.5 MHz"),
      licence(9, "GENERAL"), code(9, "28.0 to 29.7 MHz"), voice(9, "28.5 to 29.7 MHz"),
      licence(11, "ADVANCED"), code(11, "28.0 to 29.7 MHz"), voice(11, "28.5 to 29.7 MHz"),
      licence(13, "EXTRA"), code(13, "28.0 to 29.7 MHz"), voice(13, "28.5 to 29.7 MHz"),
    },
    15,
    {
      line(17, 1, "28.0 to 29.7 MHz - A1A."), line(17, 73, "NONE"),
      line(18, 1, "28.0 to 28.3 MHz - F1B."), line(18, 74, "#4"),
      line(19, 1, "28.3 to 29.7 MHz - A3E,F3E,G3E,A3C,F3C,A3F,F3F."), line(19, 74, "#3"),
    });

constexpr TitleBar k12MTitle("12 METER BAND", 34);
// Neither Novice nor Technician has a range on this band, so the F1B row needs no reference to
// note 4 and says NONE.
constexpr auto k12M = band_screen(
    k12MTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "Not Available"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "24.89 to 24.99 MHz"), voice(9, "24.93 to 24.99 MHz"),
      licence(11, "ADVANCED"), code(11, "24.89 to 24.99 MHz"), voice(11, "24.93 to 24.99 MHz"),
      licence(13, "EXTRA"), code(13, "24.89 to 24.99 MHz"), voice(13, "24.93 to 24.99 MHz"),
    },
    15,
    {
      line(17, 1, "24.890 to 24.990 MHz - A1A."), line(17, 73, "NONE"),
      line(18, 1, "24.890 to 24.930 MHz - F1B."), line(18, 73, "NONE"),
      line(19, 1, "24.930 to 24.990 MHz - A3E,F3E,G3E,A3C,F3C,A3F,F3F."), line(19, 74, "#3"),
    });

constexpr TitleBar k15MTitle("15 METER BAND", 34);
// General and Advanced have a second code range on the row below, which moves Advanced to row 12
// and Extra to row 15. The emission heading therefore goes to row 17 instead of 15, and its lines
// follow at once on row 18 to stay clear of the prompt on row 22.
constexpr auto k15M = band_screen(
    k15MTitle,
    {
      licence(5, "NOVICE"), code(5, "21.1 to 21.2 MHz"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "21.1 to 21.2 MHz"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "21.025 to 21.200 MHz"), voice(9, "21.300 to 21.450 MHz"),
      code(10, "and 21.300 to 21.450 MHz"),
      licence(12, "ADVANCED"), code(12, "21.025 to 21.200 MHz"), voice(12, "21.225 to 21.450 MHz"),
      code(13, "and 21.225 to 21.450 MHz"),
      licence(15, "EXTRA"), code(15, "21.000 to 21.450 MHz"), voice(15, "21.200 to 21.450 MHz"),
    },
    17,
    {
      line(18, 1, "21.0 to 21.45 MHz - A1A."), line(18, 73, "NONE"),
      line(19, 1, "21.0 to 21.20 MHz - F1B."), line(19, 74, "#4"),
      line(20, 1, "21.2 to 21.45 MHz - A3E,F3E,A3C,F3C,A3F,F3F."), line(20, 74, "#3"),
    });

constexpr TitleBar k20MTitle("20 METER BAND", 34);
constexpr auto k20M = band_screen(
    k20MTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "Not Available"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "14.025 to 14.150 MHz"), voice(9, "14.225 to 14.350 MHz"),
      code(10, "and 14.225 to 14.350 MHz"),
      licence(12, "ADVANCED"), code(12, "14.025 to 14.150 MHz"), voice(12, "14.175 to 14.350 MHz"),
      code(13, "and 14.175 to 14.350 MHz"),
      licence(15, "EXTRA"), code(15, "14.000 to 14.350 MHz"), voice(15, "14.150 to 14.350 MHz"),
    },
    17,
    {
      line(18, 1, "14.00 to 14.35 MHz - A1A."), line(18, 73, "NONE"),
      line(19, 1, "14.00 to 14.15 MHz - F1B."), line(19, 73, "NONE"),
      line(20, 1, "14.15 to 14.35 MHz - A3E,F3E,A3C,F3C,A3F,F3F."), line(20, 74, "#3"),
    });

constexpr TitleBar k30MTitle("30 METER BAND", 34);
constexpr auto k30M = band_screen(
    k30MTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "Not Available"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "10.10 to 10.15 MHz"), voice(9, "Not Available"),
      licence(11, "ADVANCED"), code(11, "10.10 to 10.15 MHz"), voice(11, "Not Available"),
      licence(13, "EXTRA"), code(13, "10.10 to 10.15 MHz"), voice(13, "Not Available"),
    },
    15,
    {
      line(17, 1, "10.10 to 10.15 MHz - A1A,F1B."), line(17, 73, "NONE"),
    });

constexpr TitleBar k40MTitle("40 METER BAND", 34);
// Advanced needs only one code row here, so Extra stands on row 14. The four emission rows fill 18
// to 21; a fifth would land on the prompt in row 22. "#1,3" refers to two notes, 1 and 3.
constexpr auto k40M = band_screen(
    k40MTitle,
    {
      licence(5, "NOVICE"), code(5, "7.10 to 7.15 MHz"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "7.10 to 7.15 MHz"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "7.025 to 7.150 MHz"), voice(9, "7.225 to 7.300 MHz"),
      code(10, "and 7.225 to 7.300 MHz"),
      licence(12, "ADVANCED"), code(12, "7.025 to 7.300 MHz"), voice(12, "7.150 to 7.300 MHz"),
      licence(14, "EXTRA"), code(14, "7.000 to 7.300 MHz"), voice(14, "7.150 to 7.300 MHz"),
    },
    17,
    {
      line(18, 1, "7.000 to 7.300 MHz - A1A."), line(18, 73, "NONE"),
      line(19, 1, "7.000 to 7.150 MHz - F1B."), line(19, 74, "#4"),
      line(20, 1, "7.075 to 7.100 MHz - A3E,F3E,G3E."), line(20, 73, "#1,3"),
      line(21, 1, "7.150 to 7.300 MHz - A3E,F3E,G3E,A3C,F3C,A3F,F3F."), line(21, 74, "#3"),
    });

constexpr TitleBar k80MTitle("80 METER BAND", 34);
constexpr auto k80M = band_screen(
    k80MTitle,
    {
      licence(5, "NOVICE"), code(5, "3.70 to 3.75 MHz"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "3.70 to 3.75 MHz"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "3.525 to 3.750 MHz"), voice(9, "3.890 to 4.000 MHz"),
      code(10, "and 3.850 to 4.000 MHz"),
      licence(12, "ADVANCED"), code(12, "3.525 to 3.750 MHz"), voice(12, "3.775 to 4.000 MHz"),
      code(13, "and 3.775 to 4.000 MHz"),
      licence(15, "EXTRA"), code(15, "3.500 to 4.000 MHz"), voice(15, "3.750 to 4.000 MHz"),
    },
    17,
    {
      line(18, 1, "3.50 to 4.00 MHz - A1A."), line(18, 73, "NONE"),
      line(19, 1, "3.50 to 3.75 MHz - F1B."), line(19, 74, "#4"),
      line(20, 1, "3.75 to 4.00 MHz - A3E,F3E,G3E,A3C,A3F,F3C,F3F."), line(20, 74, "#3"),
    });

constexpr TitleBar k160MTitle("160 METER BAND", 34);
constexpr auto k160M = band_screen(
    k160MTitle,
    {
      licence(5, "NOVICE"), code(5, "Not Available"), voice(5, "Not Available"),
      licence(7, "TECHNICIAN"), code(7, "Not Available"), voice(7, "Not Available"),
      licence(9, "GENERAL"), code(9, "1.800 to 2.000 MHz"), voice(9, "1.800 to 2.000 MHz"),
      licence(11, "ADVANCED"), code(11, "1.800 to 2.000 MHz"), voice(11, "1.800 to 2.000 MHz"),
      licence(13, "EXTRA"), code(13, "1.800 to 2.000 MHz"), voice(13, "1.800 to 2.000 MHz"),
    },
    15,
    {
      line(17, 1, "1.80 to 2.00 MHz - A1A,F1B,A3E,F3E,G3E,A3C,F3C,A3F,F3F."), line(17, 74, "#3"),
    });

constexpr TitleBar kLimitationsTitle("LIMITATIONS of EMMISSIONS", 29);
// The numbers in brackets are the targets of the "#" entries on the band screens, so renumbering a
// note means changing those entries too. Continuation rows start at column 5, beneath the text
// that follows "(1) ".
constexpr auto kLimitations = note_screen(
    kLimitationsTitle,
    {
      line(3, 1,
           "(1) The use of emmissions A3E, F3E, and G3E in this band is limited to Amateur"),
      line(4, 5, "Radio stations located in Regions 1 & 3, and Amateur Radio stations located"),
      line(5, 5, "within Region 2 which are west of 130 degrees west longitude."),
      line(7, 1,
           "(2) The emmission letters K, L, M, Q, V, W, and X may also be used in place of"),
      line(8, 5, "the letter P for pulsed radars."),
      line(10, 1, "(3) J3E, R3E, and H3E emmissions may also be used."),
      line(12, 1,
           "(4) Novice and Technician class radio operators may not use F1B emmissions on"),
      line(13, 5, "this band."),
    });

constexpr TitleBar kFirstCharacterTitle("EMMISSIONS DESIGNATORS - 1st Character", 21);
// First of the three screens that E opens in turn. A designator is read one character per screen:
// in F3E, the F is looked up here and means frequency modulation.
constexpr auto kFirstCharacter = note_screen(
    kFirstCharacterTitle,
    {
      line(3, 1, "The first character describes the type of modulation of the main carrier."),
      line(5, 1, "N - Emmission of an unmodulated carrier"),
      line(6, 1, "A - AM double sideband"),
      line(7, 1, "H - Single sideband, full carier"),
      line(8, 1, "R - Single sideband, reduced carrier"),
      line(9, 1, "J - Single sideband, suppressed carrier"),
      line(10, 1, "B - Independent sidebands"),
      line(11, 1, "C - Vestigial sidebands"),
      line(12, 1, "F - Frequency modulation"),
      line(13, 1, "G - Phase modulation"),
      line(14, 30, "*** Sequence of pulses ***"),
      line(15, 1, "P - Unmodulated"),
      line(16, 1, "K - Modulated with amplitude"),
      line(17, 1, "L - Modulated in width/duration"),
      line(18, 1, "M - Modulated in position/phase"),
      line(19, 1, "Q - In which the carrier is angle modulated during the period of the pulse"),
      line(20, 1, "V - Which is a combination of the above, or produced by other means"),
      line(21, 1, "X - Cases not otherwise covered"),
    });

constexpr TitleBar kSecondCharacterTitle("EMMISSIONS DESIGNATORS - 2nd Character", 21);
// Second step of reading a designator: the 3 of F3E stands for a single channel with analog
// information.
constexpr auto kSecondCharacter = note_screen(
    kSecondCharacterTitle,
    {
      line(3, 1, "The second character describes the signal modulating the main carrier."),
      line(6, 1, "0 - No modulating signal"),
      line(7, 1,
           "1 - A single channel carrying quantized or digital information without the use"),
      line(8, 5, "of a modulating subcarrier"),
      line(9, 1,
           "2 - A single channel carrying quantized or digital information with the use of"),
      line(10, 5, "a modulating subcarrier"),
      line(11, 1, "3 - A single channel containing analog information"),
      line(12, 1, "7 - Two or more channels containing quantized or digital information"),
      line(13, 1, "8 - Two or more channels containing analog information"),
      line(14, 1,
           "9 - Composite system with one or more channels containing quantized or digital"),
      line(15, 5, "information, together with one or more channels containing analog"),
      line(16, 5, "information"),
      line(17, 1, "X - Cases not otherwise covered"),
    });

constexpr TitleBar kThirdCharacterTitle("EMMISSIONS DESIGNATORS - 3rd Character", 21);
// Last step: the E of F3E stands for telephony, which agrees with the example on row 20. The other
// examples can be checked against the three screens in the same way.
constexpr auto kThirdCharacter = note_screen(
    kThirdCharacterTitle,
    {
      line(3, 1, "The third character describes the type of information to be transmitted."),
      line(5, 1, "N - No information transmitted"),
      line(6, 1, "A - Telegraphy for aural reception"),
      line(7, 1, "B - Telegraphy for automatic reception"),
      line(8, 1, "C - Facsimile"),
      line(9, 1, "D - Data transmission. telemetry, telecommand"),
      line(10, 1, "E - Telephony"),
      line(11, 1, "F - Television"),
      line(12, 1, "W - Combination of the above"),
      line(13, 1, "X - Cases not otherwise covered"),
      line(15, 1, "EXAMPLES"),
      line(17, 1, "J3E - Single-sideband suppressed-carrier telephony"),
      line(18, 1, "A1A - Continous-wave (CW) telegraphy"),
      line(19, 1, "F1B - Frequency-shift-keyed radioteletype (RTTY)"),
      line(20, 1, "F3E - Frequency-modulated telephony"),
    });

// clang-format on

struct BandScreen {
  // Must be unique in the table, since the search by key stops at the first match.
  char letter;  // of the band table; Alt with this letter opens the screen from the help menu
  // The text by which callers name the band, compared character by character, so "1.25" must be
  // written just so.
  std::string_view code;
  // Refers to one of the constant arrays above without copying it; those last as long as the
  // program.
  std::span<const Span> spans;
};

// Links letter, code and screen. Alt with C, for example, yields the code "70", and that code
// selects k70Cm. A new band needs a row here to be reachable and one in kScreens to be listed.
constexpr BandScreen kBandScreens[] = {
    {'A', "23", k23Cm}, {'B', "33", k33Cm},  {'C', "70", k70Cm}, {'D', "1.25", k125M},
    {'E', "2", k2M},    {'F', "6", k6M},     {'G', "10", k10M},  {'H', "12", k12M},
    {'I', "15", k15M},  {'J', "20", k20M},   {'K', "30", k30M},  {'L', "40", k40M},
    {'M', "80", k80M},  {'N', "160", k160M},
};

// The band screens in the order of kBandScreens, then the four note screens, which have no letter
// or band code of their own. Each name comes from the title bar, so it cannot drift from what the
// screen shows.
constexpr NamedScreen kScreens[] = {
    {k23CmTitle.title, k23Cm},
    {k33CmTitle.title, k33Cm},
    {k70CmTitle.title, k70Cm},
    {k125MTitle.title, k125M},
    {k2MTitle.title, k2M},
    {k6MTitle.title, k6M},
    {k10MTitle.title, k10M},
    {k12MTitle.title, k12M},
    {k15MTitle.title, k15M},
    {k20MTitle.title, k20M},
    {k30MTitle.title, k30M},
    {k40MTitle.title, k40M},
    {k80MTitle.title, k80M},
    {k160MTitle.title, k160M},
    {kLimitationsTitle.title, kLimitations},
    {kFirstCharacterTitle.title, kFirstCharacter},
    {kSecondCharacterTitle.title, kSecondCharacter},
    {kThirdCharacterTitle.title, kThirdCharacter},
};

// Draws a screen (its key prompt included) on a cleared screen and returns the next key,
// exactly as pressed.
std::string show_and_wait(Console& console, std::span<const Span> screen) {
  // Painting has to come after the clearing, which would otherwise wipe the screen just drawn.
  set_colours(console, colour::kNormal);
  console.clear_screen();
  paint(console, screen);
  return console.wait_key();
}

}  // namespace

// Shows one band screen and, depending on the key that ends it, the notes. It does not draw the
// caller's screen again afterwards, so the caller must do that itself.
void show_frequency_allocations(Console& console, std::string_view band_code) {
  const auto* band = std::find_if(std::begin(kBandScreens), std::end(kBandScreens),
                                  [&](const BandScreen& b) { return b.code == band_code; });
  // With an unknown code nothing is drawn and no key is waited for, so the screen stays as it was.
  if (band == std::end(kBandScreens)) return;
  const std::string key = show_and_wait(console, band->spans);
  // The key arrives with its case unchanged, hence both forms. Any key other than L or E ends the
  // display at once.
  if (key == "L" || key == "l") {
    // The key that leaves a note screen is dropped: it neither returns to the band nor opens
    // another note, so an L typed here merely closes the screen.
    show_and_wait(console, kLimitations);
  } else if (key == "E" || key == "e") {
    // The three screens follow the order of the characters in a designator, and each waits for a
    // key. With the E itself, the operator presses four keys before control returns.
    show_and_wait(console, kFirstCharacter);
    show_and_wait(console, kSecondCharacter);
    show_and_wait(console, kThirdCharacter);
  }
}

// Turns a key press into the code that show_frequency_allocations expects, or nothing if the key
// opens no band screen. The returned view refers to a literal in the table, so it stays valid
// after the key's own text is gone.
std::optional<std::string_view> allocation_band_code(std::string_view key) {
  // Must come before key[1] is read below: an ordinary key is turned away here, so the second
  // character is looked at only for extended keys.
  if (!keys::is_extended(key)) return std::nullopt;
  for (const BandScreen& band : kBandScreens) {
    // Where plain char is signed, a code of 128 or more would turn negative; the cast keeps it
    // positive for the comparison with the scan code.
    if (static_cast<unsigned char>(key[1]) == keys::alt_scan_code(band.letter)) return band.code;
  }
  // An extended key that is not Alt with one of the table's letters, A to N, ends up here.
  return std::nullopt;
}

// Gives access to the constant table itself and not to a copy, so the result may be kept for as
// long as the program runs.
std::span<const NamedScreen> allocation_screens() {
  return kScreens;
}

}  // namespace qvlox
