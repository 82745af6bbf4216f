#pragma once
// The fixed bands and modes: menu key, menu text, short name stamped on contacts, grid place.
// The order of the modes here is the order of the grid's columns, of the tallies and of the
// point values; the order of the bands is the order of the grid's rows.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qvlox {

struct Band {
  char letter;                  // menu key, A to P
  std::string_view menu_name;   // "23 Centimeters"
  std::string_view range;       // "1240.0 MHz to 1300.0 MHz", empty for O and P
  std::string_view short_name;  // shown as the current band; empty for O (operator's) and P
  std::string_view stamp;       // stamped on contacts and in duplicate keys: 7 characters at most
  int grid_row;                 // 0 for P
  std::string_view grid_label;  // at column 3 of the grid row (code page 437)
};

struct Mode {
  char key;                      // menu key, '1' to '9'
  std::string_view description;  // "Ordinary Voice"
  std::string_view short_name;   // "VOICE"; empty for 8 (operator's) and 9
  int grid_column;               // where its counts stand on the grid; 0 for 9
};

inline constexpr char kExtraBandLetter = 'O';
inline constexpr char kNoBandChange = 'P';
inline constexpr char kExtraModeKey = '8';
inline constexpr char kNoModeChange = '9';

inline constexpr std::string_view kDefaultExtraBandLabel = "??? Xxx";
inline constexpr std::string_view kDefaultExtraModeLabel = "EXTRA";
inline constexpr int kFirstGridRow = 4;
inline constexpr int kExtraBandRow = 18;
inline constexpr int kExtraModeColumn = 57;
// The rows of the grid (14 fixed bands and the extra band) and its columns (7 fixed modes and
// the extra mode).
inline constexpr int kGridBands = kExtraBandRow - kFirstGridRow + 1;
inline constexpr int kGridModes = 8;

inline constexpr std::array<Band, 16> kBands{{
    {'A', "23 Centimeters", "1240.0 MHz to 1300.0 MHz", "23 Cm", "23 Cm", 4, "23  Cm"},
    {'B', "33 Centimeters", "902.0 MHz to 928.0 MHz", "33 Cm", "33 Cm", 5, "33  Cm"},
    {'C', "70 Centimeters", "420.0 MHz to 450.0 MHz", "70 Cm", "70 Cm", 6, "70  Cm"},
    {'D', "1.25 Meters", "220.0 MHz to 225.0 MHz", "1.25 Mtr", "1.2 Mtr", 7, "1\xAC  Mtr"},
    {'E', "2 Meters", "144.0 MHz to 148.0 MHz", " 2 Mtr", " 2 Mtr", 8, "2   Mtr"},
    {'F', "6 Meters", "50.0 MHz to 54.0 MHz", " 6 Mtr", " 6 Mtr", 9, "6   Mtr"},
    {'G', "10 Meters", "28.0 MHz to 29.7 MHz", "10 Mtr", "10 Mtr", 10, "10  Mtr"},
    {'H', "12 Meters", "24.89 MHz to 24.99 MHz", "12 Mtr", "12 Mtr", 11, "12  Mtr"},
    {'I', "15 Meters", "21.0 MHz to 21.45 MHz", "15 Mtr", "15 Mtr", 12, "15  Mtr"},
    {'J', "20 Meters", "14.0 MHz to 14.35 MHz", "20 Mtr", "20 Mtr", 13, "20  Mtr"},
    {'K', "30 Meters", "10.1 MHz to 10.15 MHz", "30 Mtr", "30 Mtr", 14, "30  Mtr"},
    {'L', "40 Meters", "7.0 MHz to 7.3 MHz", "40 Mtr", "40 Mtr", 15, "40  Mtr"},
    {'M', "80 Meters", "3.5 MHz to 4.0 MHz", "80 Mtr", "80 Mtr", 16, "80  Mtr"},
    {'N', "160 Meters", "1.8 MHz to 2.0 MHz", "160 Mtr", "160 Mtr", 17, "160 Mtr"},
    {'O', "Extra Band", "", "", "", kExtraBandRow, ""},
    {'P', "No Changes", "", "", "", 0, ""},
}};

inline constexpr std::array<Mode, 9> kModes{{
    {'1', "Ordinary Voice", "VOICE", 12},
    {'2', "Morse Code (CW)", "CW", 18},
    {'3', "Radio Teletype (RTTY)", "RTTY", 24},
    {'4', "Packet", "PACK", 30},
    {'5', "Slow Scan Television (SSTV)", "SSTV", 36},
    {'6', "ASCII", "ASCII", 43},
    {'7', "Amtor", "AMTOR", 50},
    {'8', "Extra Catagory", "", kExtraModeColumn},
    {'9', "No Changes", "", 0},
}};

// The fixed part of the grid heading (row 3 from column 11); the extra mode label follows.
inline constexpr std::string_view kGridHeading = "VOICE  CODE  RTTY  PACK  SSTV  ASCII  AMTOR  ";
inline constexpr int kGridHeadingRow = 3;
inline constexpr int kGridHeadingColumn = 11;
inline constexpr int kGridLabelColumn = 3;

// The grid column (0 = VOICE ... 7 = extra mode) of a mode's count column, or nothing.
std::optional<int> grid_mode_of_column(int column);

// The name a contact is stamped with on `band` (a band's short name or the operator's extra
// band): "1.25 Mtr" becomes "1.2 Mtr", which fits the record's band field.
std::string_view band_stamp(std::string_view band);

// The band of a menu letter (upper case A to P), or nothing.
std::optional<Band> band_for_letter(char letter);
// The mode of a menu key ('1' to '9'), or nothing.
std::optional<Mode> mode_for_key(char key);

// The grid column (0 = VOICE ... 6 = AMTOR, 7 = the extra mode) of a mode as a contact is
// stamped with it, trailing blanks allowed: any mode that is not one of the seven fixed ones is
// the extra mode.
int mode_column_of_stamp(std::string_view stamped_mode);

// " A      23 Centimeters        1240.0 MHz to 1300.0 MHz"; O and P end after the name.
std::string band_menu_line(const Band& band);
// " 1                  Ordinary Voice"
std::string mode_menu_line(const Mode& mode);

}  // namespace qvlox
