// Prints report A of a full log of 4000 contacts (80 pages) to a PDF printer target three
// times, as three copies of one run; prints the time of each copy, whose end rewrites the PDF
// with every page of the run so far, and the peak memory.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/figures.hpp"
#include "bench/in_process_report.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

using qvlox::bench::seconds_since;
using qvlox::bench::Timer;

std::string full_log() {
  std::string bytes;
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    char call[11];
    std::snprintf(call, sizeof call, "W%dX%04d", k % 10, k);
    bytes += qvlox::testing::contact_bytes(
        {call, k % 2 == 0 ? "20 Mtr" : " 2 Mtr", "CODE", "24 Jun 24", "14:03:00Z", "3A", "EMA"}, k);
  }
  return bytes;
}

}  // namespace

int main() {
  constexpr int kCopies = 3;
  qvlox::TestPlatform test_platform;
  test_platform.write_file('A', qvlox::kContactFile, full_log());
  qvlox::SetupRecord setup;
  setup.operator_call = "W1AW";
  setup.contest_name = "FIELD DAY";
  setup.year = "2024";
  test_platform.write_file('A', qvlox::kSetupFile, qvlox::encode(setup));

  const std::filesystem::path pdf = test_platform.home / "report.pdf";
  qvlox::bench::InProcessReport report(test_platform, test_platform.drives, pdf);
  report.load_and_sort();

  // Each copy ends at the copy question; the time from one to the next is one copy.
  double copy_seconds[kCopies] = {};
  auto step = Timer::now();
  for (int copy = 0; copy < kCopies; ++copy) {
    report.terminal.then([&, copy] {
      copy_seconds[copy] = seconds_since(step);
      step = Timer::now();
    });
    report.terminal.press(copy + 1 < kCopies ? "y" : "n");
  }
  report.print();

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  using qvlox::bench::report_figure;
  if (report.session.report_keys.size() != qvlox::kMaxContacts) {
    qvlox::bench::report_failed("reporter PDF", "not every contact was read");
  }
  static_assert(kCopies == 3, "three copies are reported");
  for (int copy = 0; copy < kCopies; ++copy) {
    report_figure(
        "reporter PDF: report A of 4000 contacts, copy " + std::to_string(copy + 1) + " of 3",
        copy_seconds[copy], "s", 3);
  }
  report_figure("reporter PDF: the PDF's size",
                static_cast<double>(std::filesystem::file_size(pdf)), "B", 0);
  report_figure("reporter PDF: peak memory of the benchmark", static_cast<double>(usage.ru_maxrss),
                "KiB", 0);
  return qvlox::bench::figures_exit_status();
}
