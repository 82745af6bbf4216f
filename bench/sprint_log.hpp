#pragma once
// The saved log the log benchmarks restore: a sprint with an RST exchange on drive A:, every
// contact on 20 m CW.

#include <string>

#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::bench {

// Contacts 1 to `contacts` (W1AAB, W1AAC, ...) and the setup record of K1ABC's sprint: the
// same-station rule on, no printing while logging.
inline void write_sprint_log(TestPlatform& platform, int contacts) {
  std::string file;
  for (int i = 1; i <= contacts; ++i) {
    file += testing::contact_bytes(
        {testing::long_call_of(i), "20 Mtr", "CW", "15 Jun 24", "14:03:00L", "599", ""}, i);
  }
  platform.write_file('A', kContactFile, file);
  SetupRecord setup;
  setup.operator_call = "K1ABC";
  setup.contest_name = "SPRINT";
  setup.exch2_name = "RST";
  setup.same_station_rule = "Y";
  setup.print_while_logging = "N";
  setup.multiplier = 1;
  platform.write_file('A', kSetupFile, encode(setup));
}

}  // namespace qvlox::bench
