// The memory of the PDFs: qvlox-prn2pdf draws a printout a page at a time, so that what it
// holds does not grow with the printout, here a printout of one 50 MB line and one of 16,667
// pages (46 MB); and the summary PDF of a Field Day log of 4000 contacts, reporter handing the
// drawing to qvlox-prn2pdf, with reporter's own peak.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "bench/timing.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

using qvlox::bench::Comparison;
using qvlox::bench::Goal;
using qvlox::bench::report_failed;
using qvlox::bench::report_figure;

// What bounds the converter's memory is the page, not the printout: a few pages' worth of
// drawing and cairo's own, far below the printouts here.
constexpr double kConverterPeakGoalKib = 32 * 1024;

struct Run {
  bool ok = false;
  double seconds = 0;
  long peak_kib = 0;
};

// Runs `args` to its end with its output to /dev/null; its time and peak memory. Started by
// fork, not posix_spawn: a child that shares this process's memory until its exec (vfork) is
// counted with this process's peak.
Run run(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = qvlox::bench::Timer::now();
  Run result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.seconds = qvlox::bench::seconds_since(start);
    result.peak_kib = usage.ru_maxrss;
  }
  return result;
}

void convert(const std::string& name, const std::filesystem::path& printout,
             const std::filesystem::path& pdf) {
  const Run converted =
      run({std::string(QVLOX_BINARY_DIR) + "/qvlox-prn2pdf", printout.string(), pdf.string()});
  if (!converted.ok) {
    report_failed("qvlox-prn2pdf: " + name, "the converter did not exit 0");
    return;
  }
  report_figure("qvlox-prn2pdf: " + name + ", time", converted.seconds, "s", 2);
  report_figure("qvlox-prn2pdf: " + name + ", peak memory", static_cast<double>(converted.peak_kib),
                "KiB", 0, Goal{Comparison::at_most, kConverterPeakGoalKib});
}

std::string field_day_log() {
  std::string bytes;
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    char call[11];
    std::snprintf(call, sizeof call, "W%dX%04d", k % 10, k);
    bytes += qvlox::testing::contact_bytes(
        {call, k % 2 == 0 ? "20 Mtr" : "40 Mtr", k % 3 == 0 ? "VOICE" : "CODE", "24 Jun 24",
         "14:03:00Z", "3A", k % 5 == 0 ? "EMA" : "CT"},
        k);
  }
  return bytes;
}

}  // namespace

int main() {
  qvlox::TestPlatform test_platform;
  const std::filesystem::path& home = test_platform.home;

  const std::filesystem::path one_line = home / "ONE-LINE.PRN";
  {
    std::ofstream out(one_line, std::ios::binary);
    const std::string block(1'000'000, 'X');
    for (int n = 0; n < 50; ++n) out << block;
  }
  convert("a printout of one 50 MB line", one_line, home / "one-line.pdf");
  std::filesystem::remove(one_line);

  const std::filesystem::path pages = home / "PAGES.PRN";
  {
    std::ofstream out(pages, std::ios::binary);
    char line[64];
    for (int n = 0; n < 1'000'000; ++n) {
      std::snprintf(line, sizeof line, "LINE %08d  W1AW  599  14:03  20 Mtr CODE\r\n", n);
      out << line;
      if (n % 60 == 59) out << '\f';
    }
  }
  convert("a printout of 16,667 pages (46 MB)", pages, home / "pages.pdf");
  std::filesystem::remove(pages);

  test_platform.write_file('A', qvlox::kContactFile, field_day_log());
  qvlox::SetupRecord setup = qvlox::testing::test_setup();
  setup.operator_call = "W1AW";
  setup.contest_name = "FIELD DAY";
  setup.year = "2024";
  setup.multiplier = 2;
  setup.points_voice = 1;
  setup.points_code = setup.points_rtty = setup.points_sstv = setup.points_ascii = 2;
  setup.points_amtor = setup.points_packet = setup.points_extra = 2;
  test_platform.write_file('A', qvlox::kSetupFile, qvlox::encode(setup));
  const Run summary = run({std::string(QVLOX_BINARY_DIR) + "/reporter", "--home", home.string(),
                           "--summary", (home / "summary.pdf").string()});
  if (!summary.ok) {
    report_failed("reporter --summary PDF", "reporter did not exit 0");
  } else {
    report_figure("reporter --summary PDF of 4000 contacts, time", summary.seconds, "s", 3);
    report_figure(
        "reporter --summary PDF of 4000 contacts, peak memory of reporter or its converter",
        static_cast<double>(summary.peak_kib), "KiB", 0);
  }
  return qvlox::bench::figures_exit_status();
}
