// reporter run from a script: the report routines of the menu with no screen, and the
// exports.

#include "reporter/report_batch.hpp"

#include <stdexcept>

#include "club/export_log.hpp"
#include "club/report_session.hpp"
#include "club/report_sort.hpp"
#include "reporter/export_files.hpp"
#include "reporter/report_print.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/keys.hpp"
#include "shared/printer_stream.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox::reporter {

// Runs the reporter from arguments in place of the menu: one routine prints a report, the other
// returns the log as the bytes of an export file. Printing passes one session through load, sort
// and copies, with a null screen at each step. Export reads the log, formats it and gathers the
// messages.
LeftOut print_report_batch(std::string_view letter, int copies, Platform& platform,
                           const ClubSettings& club) {
  const std::string choice = keys::upper_case(letter);
  if (choice.size() != 1 || kReportLetters.find(choice[0]) == std::string_view::npos) {
    throw UsageError("unknown report letter \"" + std::string(letter) +
                     "\": give one of A to J, or N");
  }
  // Tested before the reset, so that a drive without a log throws while the printer is still
  // untouched.
  if (never_written(platform.drives.read_record('A', kSetupFile, kSetupRecordLength, 1))) {
    throw std::runtime_error("drive A: holds no saved log; nothing was printed");
  }
  PrinterStream printer(platform.printer);
  reset_printer(printer);
  ReportSession session;
  session.choice = choice[0];
  LeftOut left_out = load_log(session, nullptr, platform, club);
  sort_keys(session, nullptr);
  // print_copy puts the page and line counts back, so the same sorted keys serve every copy; zero
  // copies still reset the printer.
  for (int copy = 0; copy < copies; ++copy) print_copy(session, printer, nullptr);
  return left_out;
}

ExportOutcome export_log(ExportFormat format, const ExportSettings& settings, Drives& drives,
                         std::time_t now, const ClubSettings& club) {
  ExportLog log = read_export_log(drives, settings.utc_offset_minutes, club);
  const bool cabrillo = format == ExportFormat::cabrillo;
  ExportFile file = cabrillo ? cabrillo_file(log, settings) : adif_file(log, settings, now);
  const std::string summary = export_summary(log, file, cabrillo ? "Cabrillo" : "ADIF");
  // The summary is made before this line because the moves take the bytes and messages it may
  // read. A note sets the left-out flag, a remark does not.
  ExportOutcome outcome{std::move(file.bytes), std::move(log.messages),
                        log.lacks_unreadable() || !file.notes.empty()};
  outcome.messages.insert(outcome.messages.end(), file.notes.begin(), file.notes.end());
  outcome.messages.insert(outcome.messages.end(), file.remarks.begin(), file.remarks.end());
  outcome.messages.push_back(summary);
  return outcome;
}

}  // namespace qvlox::reporter
