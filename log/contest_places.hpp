#pragma once
// Where the contest screen shows what, beside the grid places of the band and mode tables:
// the top row, the status panel right of the grid, the entry fields below it and the three
// lines under the frame. Rows and columns count from 1.

#include <string_view>

#include "shared/screen_spans.hpp"

namespace qvlox::contest_place {

// Row 1, above the frame: the date, the contest's name centred, the clock.
inline constexpr int kTopRow = 1;
inline constexpr int kDateColumn = 2;
inline constexpr int kContestNameCentre = 40;
inline constexpr int kClockColumn = 69;

// The status panel: columns 63 to 79 between the frame's lines, its texts centred on 71.
inline constexpr int kPanelColumn = 63;
inline constexpr int kPanelWidth = 17;
inline constexpr int kPanelCentre = 71;
inline constexpr int kOperatorCallRow = 4;
inline constexpr int kTotalRow = 7;
inline constexpr int kElapsedLabelRow = 9;
inline constexpr int kElapsedLabelColumn = 65;
inline constexpr std::string_view kElapsedLabel = "Elapsed  Time";
inline constexpr int kElapsedRow = 10;
// The message cell: "  WORKED BEFORE  " and the other flashed messages, 17 characters.
inline constexpr int kMessageRow = 12;
inline constexpr int kScoreRow = 14;
inline constexpr int kScoreLabelRow = 15;
// What the score's rows show while the score is 0.
inline constexpr Span kScorePending[] = {
    {kScoreRow, 70, 7, 0, "NOT"},
    {kScoreLabelRow, 66, 7, 0, "CALCULATING"},
};

// The entry fields: each label on row 20 above its bracketed field on row 21.
inline constexpr int kLabelRow = 20;
inline constexpr int kFieldRow = 21;

struct EntryField {
  int column;    // of the field's first cell; its label and its "[" stand one to the left
  int width;     // the cells between the brackets
  int trailing;  // blanks after the "]" up to the next label or the frame

  constexpr int label_column() const { return column - 1; }
  constexpr int open_column() const { return column - 1; }
  constexpr int close_column() const { return column + width; }
};

inline constexpr EntryField kCallSignField{9, 10, 13};
inline constexpr EntryField kExchange2Field{34, 12, 12};
inline constexpr EntryField kExchange3Field{60, 12, 7};
inline constexpr std::string_view kCallSignLabel = "CALL SIGN: ";

// Below the frame: the hot keys' prompt, the club's station line, the radio line.
inline constexpr int kHotKeysRow = 23;
inline constexpr int kStationLineRow = 24;
inline constexpr int kRadioRow = 25;

}  // namespace qvlox::contest_place
