/*
 * Finds bands and modes by scanning the fixed tables, and builds the menu lines from the same
 * entries. It holds no state.
 */
#include "shared/band_mode_tables.hpp"

namespace qvlox {

std::optional<int> grid_mode_of_column(int column) {
  // Stops before the "No Changes" mode, whose column is 0, so column 0 gives nothing while 24
  // gives 2.
  for (int mode = 0; mode < kGridModes; ++mode) {
    if (kModes[static_cast<std::size_t>(mode)].grid_column == column) return mode;
  }
  return std::nullopt;
}

std::string_view band_stamp(std::string_view band) {
  for (const Band& fixed : kBands) {
    if (!fixed.short_name.empty() && fixed.short_name == band) return fixed.stamp;
  }
  // An unknown name comes back as the caller's own view, so its text must outlive the result.
  return band;
}

std::optional<Band> band_for_letter(char letter) {
  for (const Band& band : kBands) {
    if (band.letter == letter) return band;
  }
  return std::nullopt;
}

std::optional<Mode> mode_for_key(char key) {
  for (const Mode& mode : kModes) {
    if (mode.key == key) return mode;
  }
  return std::nullopt;
}

int mode_column_of_stamp(std::string_view stamped_mode) {
  while (!stamped_mode.empty() && stamped_mode.back() == ' ') stamped_mode.remove_suffix(1);
  constexpr int kExtraModeIndex = kGridModes - 1;
  for (int column = 0; column < kExtraModeIndex; ++column) {
    if (kModes[static_cast<std::size_t>(column)].short_name == stamped_mode) return column;
  }
  // "CW  " gives 1; a blank or unknown stamp ends here with 7.
  return kExtraModeIndex;
}

std::string band_menu_line(const Band& band) {
  std::string line = " ";
  line += band.letter;
  line += "      ";
  if (band.range.empty()) return line + std::string(band.menu_name);
  std::string name(band.menu_name);
  // Pads the name so that the ranges line up.
  name.resize(22, ' ');
  return line + name + std::string(band.range);
}

std::string mode_menu_line(const Mode& mode) {
  std::string line = " ";
  line += mode.key;
  return line + std::string(18, ' ') + std::string(mode.description);
}

}  // namespace qvlox
