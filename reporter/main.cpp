#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "club/club_summary.hpp"
#include "output/output_file.hpp"
#include "output/pdf_printer.hpp"
#include "platform/app.hpp"
#include "platform/folder_peer_logs.hpp"
#include "platform/output_guard.hpp"
#include "platform/peer_reader.hpp"
#include "reporter/call_history_file.hpp"
#include "reporter/report_batch.hpp"
#include "reporter/reporter_options.hpp"
#include "reporter/reporter_program.hpp"
#include "reporter/summary_report.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace {

// The time the exported files are made at: now, or $SOURCE_DATE_EPOCH for a file that is the
// same on every run. A value that is not a whole number of seconds from 1970 to the end of
// 9999 is refused: the file's timestamp has room for a four-digit year only.
std::time_t creation_time() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return std::time(nullptr);
  constexpr long long kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0' || errno != 0 || seconds < 0 || seconds > kLastSecond) {
    throw qvlox::UsageError(
        "SOURCE_DATE_EPOCH \"" + std::string(epoch) +
        "\" is not a time from 1970 to 9999: give the seconds since 1970-01-01 00:00 UTC");
  }
  return static_cast<std::time_t>(seconds);
}

// The log the reports are of: with peers, the club's; `peers` holds them while it is used.
qvlox::reporter::ClubSettings club_settings(const qvlox::ReporterOptions& options,
                                            std::unique_ptr<qvlox::FolderPeerLogs>& peers) {
  using namespace qvlox;
  reporter::ClubSettings club;
  club.drop_dupes = options.drop_dupes;
  club.include_set_aside = options.include_set_aside;
  club.power_multiplier = options.power_multiplier;
  club.own_station = options.station;
  if (club.own_station.empty()) {
    club.own_station = station_name_for(options.drives[0].value_or(options.home / "A"));
  }
  if (!options.peers.empty() || options.peers_folder) {
    peers = std::make_unique<FolderPeerLogs>(options.peers, options.peers_folder,
                                             options.drives[0].value_or(options.home / "A"));
    club.peers = peers.get();
  }
  return club;
}

// The notes of a job on standard error, each after the program's name.
void report_messages(const std::string& name, const std::vector<std::string>& messages) {
  for (const std::string& message : messages) qvlox::print_message(name, message);
}

// The summary of the log (the club's with peers): a PDF for a name ending in .pdf, else text.
int write_summary(const qvlox::ReporterOptions& options, qvlox::Platform& platform,
                  const qvlox::reporter::ClubSettings& club, const std::string& name) {
  using namespace qvlox;
  const reporter::ExportLog log =
      reporter::read_export_log(platform.drives, options.exports.utc_offset_minutes, club);
  std::optional<FieldDayRecord> bonuses;
  const std::string bonus_bytes =
      platform.drives.read_record('A', kFieldDayFile, kFieldDayRecordLength, 1);
  if (!never_written(bonus_bytes)) bonuses = decode_field_day(bonus_bytes);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const reporter::ClubSummary summary = reporter::summarize(log, club.own_station, bonuses, now);
  if (!summary.score_refused.empty()) throw UsageError(summary.score_refused);
  // A file that cannot be written is named with its cause, and the program ends with status 1.
  if (is_pdf_target(options.output)) {
    reporter::write_summary_pdf(summary, options.output, options.paper);
  } else {
    write_whole_file(options.output, reporter::summary_text(summary));
  }
  // As the exports do: the records left out named once the file is written, and status 3.
  report_messages(name, log.messages);
  report_messages(name, summary.score_notes);
  return log.lacks_unreadable() || summary.not_field_day_bands > 0
             ? reporter::kStatusWrittenWithContactsLeftOut
             : 0;
}

// A job without the terminal; `name` is the program's in its messages.
int run_batch(const qvlox::ReporterOptions& options, qvlox::Platform& platform,
              const std::string& name) {
  using namespace qvlox;
  using reporter::ExportFormat;
  std::unique_ptr<FolderPeerLogs> peers;
  const reporter::ClubSettings club = club_settings(options, peers);
  if (options.action == ReporterAction::report) {
    const reporter::LeftOut left_out =
        reporter::print_report_batch(options.report_letter, options.copies, platform, club);
    report_messages(name, left_out.lines);
    return left_out.unreadable > 0 ? reporter::kStatusWrittenWithContactsLeftOut : 0;
  }
  if (options.action == ReporterAction::summary) {
    return write_summary(options, platform, club, name);
  }
  if (options.action == ReporterAction::call_history) {
    const reporter::ExportLog log =
        reporter::read_export_log(platform.drives, options.exports.utc_offset_minutes, club);
    write_whole_file(options.output, reporter::call_history_text(log));
    report_messages(name, log.messages);
    return log.lacks_unreadable() ? reporter::kStatusWrittenWithContactsLeftOut : 0;
  }
  const ExportFormat format =
      options.action == ReporterAction::cabrillo ? ExportFormat::cabrillo : ExportFormat::adif;
  const reporter::ExportOutcome outcome =
      reporter::export_log(format, options.exports, platform.drives, creation_time(), club);
  write_whole_file(options.output, outcome.bytes);
  report_messages(name, outcome.messages);
  return outcome.leaves_contacts_out ? reporter::kStatusWrittenWithContactsLeftOut : 0;
}

// The menu has no exit of its own: the program ends by Ctrl+C or a signal.
int run_interactive(const qvlox::ReporterOptions& options, qvlox::Console& console,
                    qvlox::Platform& platform) {
  std::unique_ptr<qvlox::FolderPeerLogs> peers;
  qvlox::run_reporter(console, platform, club_settings(options, peers));
}

bool asks_for_job(const qvlox::ReporterOptions& options) {
  return options.action != qvlox::ReporterAction::menu;
}

// The export or summary of a job that writes one, else the printer file.
std::vector<std::string> reporter_outputs(const qvlox::ReporterOptions& options) {
  using qvlox::ReporterAction;
  if (options.action == ReporterAction::cabrillo || options.action == ReporterAction::adif ||
      options.action == ReporterAction::summary || options.action == ReporterAction::call_history) {
    return {options.output};
  }
  return qvlox::printer_outputs(options);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qvlox;
  const OptionReader<ReporterOptions> reader{parse_reporter_options, reporter_usage, asks_for_job,
                                             nullptr, reporter_outputs};
  const std::string name = invoked_name(argc, argv, Program::reporter);
  return run_app(argc, argv, Program::reporter, reader, run_interactive,
                 [&name](const ReporterOptions& options, Platform& platform) {
                   return run_batch(options, platform, name);
                 });
}
