#pragma once
// The programs an install puts in bin/, as the one list of them in cmake/install.cmake names
// them (the build hands it to the tests).

#include <sstream>
#include <string>
#include <vector>

namespace qvlox::testing {

inline std::vector<std::string> installed_programs() {
  std::vector<std::string> programs;
  std::istringstream names(QVLOX_INSTALLED_PROGRAMS);
  for (std::string name; names >> name;) programs.push_back(name);
  return programs;
}

}  // namespace qvlox::testing
