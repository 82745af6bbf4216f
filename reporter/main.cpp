#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/app.hpp"
#include "platform/output_file.hpp"
#include "reporter/report_batch.hpp"
#include "reporter/reporter_program.hpp"

namespace {

// The time the exported files are made at: now, or $SOURCE_DATE_EPOCH for a file that is the
// same on every run.
std::time_t creation_time() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*end == '\0') return static_cast<std::time_t>(seconds);
  }
  return std::time(nullptr);
}

int run_batch(const qvlox::Options& options, qvlox::Platform& platform) {
  using namespace qvlox;
  using reporter::ExportFormat;
  if (options.action == ReporterAction::report) {
    reporter::print_report_batch(options.report_letter, options.copies, platform);
    return 0;
  }
  const ExportFormat format =
      options.action == ReporterAction::cabrillo ? ExportFormat::cabrillo : ExportFormat::adif;
  const reporter::ExportOutcome outcome =
      reporter::export_log(format, options.exports, platform.drives, creation_time());
  write_whole_file(options.output, outcome.bytes);
  for (const std::string& message : outcome.messages) std::cerr << "reporter: " << message << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return qvlox::run_app(argc, argv, qvlox::Program::reporter, qvlox::run_reporter, run_batch);
}
