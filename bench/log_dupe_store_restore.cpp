// The costs that grow with the log: the duplicate check against 3999 contacts, the storing of
// contact 4000, and the restore of a log of 3999 contacts.

#include <cstdio>

#include "bench/figures.hpp"
#include "bench/sprint_log.hpp"
#include "bench/timing.hpp"
#include "log/entry_loop.hpp"
#include "log/log_files.hpp"
#include "log/state.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"

int main() {
  using namespace qvlox;
  using bench::microseconds_since;
  using bench::Timer;
  constexpr int kContacts = kMaxContacts;
  TestPlatform tp;
  FakeTerminal term;
  Console console(term, tp.printer);
  Platform platform = tp.platform();
  LogProgram p(console, platform);
  p.setup.data_drive = 'A';
  p.setup.contest_name = "SPRINT";
  p.setup.same_station_rule = "Y";
  p.choice.current_band = "20 Mtr";
  p.choice.current_mode = "CW";

  // A saved log of 3999 contacts on drive A, with its setup record: record 4000 is the one each
  // store below writes (the log never writes over a contact it did not store itself).
  bench::write_sprint_log(tp, kContacts - 1);

  // Restore: the whole read of the three files, screen updates included.
  constexpr int kRestores = 5;
  for (int i = 0; i < kRestores; ++i) term.press("Space");
  auto start = Timer::now();
  for (int i = 0; i < kRestores; ++i) restore_log(p);
  const double restore_us = microseconds_since(start, kRestores);

  // Duplicate check of a new call against the 3999 keys of the log, then record 4000 stored,
  // and stored again as while printing.
  p.entry.call_sign = "K9ZZZ";
  p.entry.dupe_key = "K9ZZZ20 Mtr";
  constexpr int kChecks = 2000;
  start = Timer::now();
  int misses = 0;
  for (int i = 0; i < kChecks; ++i) {
    p.entry.dupe_key = "K9ZZZ20 Mtr";
    misses += check_duplicate(p) ? 1 : 0;
  }
  const double check_us = microseconds_since(start, kChecks);

  // One stored contact: record 4000 written and made durable.
  constexpr int kWrites = 50;
  p.entry.exchange_2 = "599";
  start = Timer::now();
  for (int i = 0; i < kWrites; ++i) write_contact(p);
  const double write_us = microseconds_since(start, kWrites);

  using bench::Comparison;
  using bench::Goal;
  using bench::report_figure;
  if (misses != kChecks || static_cast<int>(p.dupe_keys.size()) != kContacts - 1 ||
      p.restored_count != kContacts - 1) {
    bench::report_failed("log: duplicate check and restore", "not the log that was written");
  }
  report_figure("log: duplicate check against 3999 contacts", check_us, "us", 3);
  report_figure("log: contact 4000 stored (written durably)", write_us, "us", 1);
  report_figure("log: restore of 3999 contacts", restore_us / 1000.0, "ms", 1,
                Goal{Comparison::under, 20});
  return bench::figures_exit_status();
}
