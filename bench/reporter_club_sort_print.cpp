// Report A over a club of 20 stations of 4000 contacts each, as a club prints it: the reporter
// program run as `reporter --report A --peer ...` on drive A: and 19 peer folders, timed from its
// start to its exit (reading every station's files, merging 80,000 keys, sorting and printing to
// a file). Then the same steps in this process, timed one by one.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "bench/in_process_report.hpp"
#include "platform/folder_peer_logs.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

using qvlox::bench::seconds_since;
using qvlox::bench::Timer;
constexpr int kStations = 20;

std::string station_log(int station) {
  static constexpr const char* kBands[] = {"160 Mtr", "80 Mtr", "40 Mtr", "20 Mtr",
                                           "15 Mtr",  "10 Mtr", " 6 Mtr", " 2 Mtr"};
  std::string bytes;
  unsigned state = 12345u + static_cast<unsigned>(station);
  for (int k = 1; k <= qvlox::kMaxContacts; ++k) {
    state = state * 1103515245u + 12345u;
    const std::string call = qvlox::testing::made_up_call(state, 2);
    const std::string time = qvlox::testing::clock_time((k / 120) % 24, (k / 2) % 60, k % 60);
    const qvlox::testing::Contact contact{call,
                                          kBands[(state >> 8) % 8],
                                          (state >> 12) % 2 == 0 ? "CW" : "VOICE",
                                          k < 2000 ? "24 Jun 24" : "25 Jun 24",
                                          time,
                                          "3A",
                                          "EMA"};
    bytes += qvlox::testing::contact_bytes(contact, k, qvlox::testing::KeyOf::call_band_and_mode);
  }
  return bytes;
}

std::filesystem::path station_folder(const std::filesystem::path& home, int station) {
  return home / ("STATION" + std::to_string(station));
}

// Station 1 is drive A:, the others its peers; all of one Field Day.
void write_club(const std::filesystem::path& home) {
  qvlox::SetupRecord setup = qvlox::testing::test_setup();
  setup.operator_call = "W1AW";
  for (int s = 1; s <= kStations; ++s) {
    const std::filesystem::path folder = station_folder(home, s);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / qvlox::kContactFile, std::ios::binary) << station_log(s);
    std::ofstream(folder / qvlox::kSetupFile, std::ios::binary) << qvlox::encode(setup);
  }
}

std::vector<std::filesystem::path> peer_folders(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> folders;
  for (int s = 2; s <= kStations; ++s) folders.push_back(station_folder(home, s));
  return folders;
}

// The reporter program prints report A of the club to a file, as a script runs it.
void end_to_end(const std::filesystem::path& home) {
  const std::filesystem::path printed = home / "END-TO-END.PRN";
  std::vector<std::string> args{std::string(QVLOX_BINARY_DIR) + "/reporter",
                                "--home",
                                home.string(),
                                "--drive",
                                "A=" + station_folder(home, 1).string(),
                                "--printer",
                                printed.string(),
                                "--report",
                                "A"};
  for (const auto& folder : peer_folders(home)) {
    args.push_back("--peer");
    args.push_back(folder.string());
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = Timer::now();
  // fork, not posix_spawn: a child that shares this process's memory until its exec (vfork)
  // is counted with this process's peak, which holds the club's 80,000 contacts.
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) {
    qvlox::bench::report_failed("reporter club: report A end to end",
                                "reporter could not be started");
    return;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double total = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    qvlox::bench::report_failed("reporter club: report A end to end", "reporter did not exit 0");
    return;
  }
  static_assert(kStations == 20 && qvlox::kMaxContacts == 4000, "the names say 20 x 4000");
  qvlox::bench::report_figure(
      "reporter club: --report A with 19 --peer, 80000 contacts, end to end", total, "s", 3,
      qvlox::bench::Goal{qvlox::bench::Comparison::under, 2});
  qvlox::bench::report_figure("reporter club: its printout",
                              static_cast<double>(std::filesystem::file_size(printed)), "B", 0);
  qvlox::bench::report_figure("reporter club: peak memory", static_cast<double>(usage.ru_maxrss),
                              "KiB", 0);
}

// The steps of the same report in this process.
void steps(const std::filesystem::path& home) {
  using namespace qvlox;
  FolderDrives drives(home);
  drives.map('A', station_folder(home, 1));
  TestPlatform test_platform;
  bench::InProcessReport report(test_platform, drives, home / "PRINTER.PRN");
  report.terminal.press("n");  // the copy question
  FolderPeerLogs peers(peer_folders(home));
  reporter::ClubSettings club;
  club.peers = &peers;
  const bench::ReportSteps steps = report.run(club);
  if (report.session.report_keys.size() != static_cast<std::size_t>(kStations) * kMaxContacts) {
    bench::report_failed("reporter club in-process", "not every contact was read");
  }
  bench::report_figure("reporter club in-process: load of 80000 contacts", steps.load * 1000, "ms",
                       1);
  bench::report_figure("reporter club in-process: sort", steps.sort * 1000, "ms", 1);
  bench::report_figure("reporter club in-process: print to a file", steps.print * 1000, "ms", 1);
}

}  // namespace

int main() {
  qvlox::TestPlatform scratch;
  write_club(scratch.home);
  end_to_end(scratch.home);
  steps(scratch.home);
  return qvlox::bench::figures_exit_status();
}
