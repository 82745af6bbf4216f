// The memory a log's peers hold: twenty other stations of 4000 contacts each, read as the log
// reads them, against the same program with no peers. Each side runs in a child process of its
// own, so that one's peak does not hide the other's: the heap in use once the peers are read
// (malloc's own count) and the peak resident size.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "bench/pty_session.hpp"
#include "platform/peer_reader.hpp"
#include "platform/test_platform.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kStations = 20;

// A contact as a station's log writes it; station s's calls are S<s>C<n>, all distinct.
std::string contact_record(int station, int number) {
  const std::string call = "S" + std::to_string(station) + "C" + std::to_string(number);
  return qvlox::testing::contact_bytes({call, "20 Mtr", "CW", "15 Jun 24", "18:04:33Z", "3A", "CT"},
                                       number, qvlox::testing::KeyOf::call_band_and_mode);
}

void write_station(const fs::path& folder, int station) {
  fs::create_directories(folder);
  qvlox::SetupRecord setup;
  setup.contest_name = "FIELD DAY";
  std::ofstream(folder / qvlox::kSetupFile, std::ios::binary) << qvlox::encode(setup);
  std::ofstream contacts(folder / qvlox::kContactFile, std::ios::binary);
  for (int n = 1; n <= qvlox::kMaxContacts; ++n) contacts << contact_record(station, n);
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;  // small blocks and those malloc maps on their own
}

struct Figures {
  long long heap_bytes = 0;  // held once the peers are read
  long peak_kib = 0;
  std::size_t contacts = 0;
};

// Reads `folders` as the log's peers in a child process and gives what it held.
Figures measure(const std::vector<fs::path>& folders) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    Figures figures;
    const std::size_t before = heap_in_use();
    {
      qvlox::PeerSet peers(folders);
      peers.set_contest("FIELD DAY", qvlox::dupe_rule(true, ""));
      peers.refresh();
      for (const qvlox::PeerReader& peer : peers.peers()) figures.contacts += peer.log().size();
      figures.heap_bytes = static_cast<long long>(heap_in_use()) - static_cast<long long>(before);
      figures.peak_kib = qvlox::bench::status_kib(::getpid(), "VmHWM");
    }
    const bool written = ::write(pipe_ends[1], &figures, sizeof figures) == sizeof figures;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  Figures figures;
  const bool read = ::read(pipe_ends[0], &figures, sizeof figures) == sizeof figures;
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) figures.peak_kib = -1;
  return figures;
}

}  // namespace

int main() {
  qvlox::TestPlatform tp;  // a temporary folder
  std::vector<fs::path> folders;
  for (int s = 1; s <= kStations; ++s) {
    folders.push_back(tp.home / ("STATION" + std::to_string(s)));
    write_station(folders.back(), s);
  }
  const Figures none = measure({});
  const Figures all = measure(folders);
  using qvlox::bench::Comparison;
  using qvlox::bench::Goal;
  using qvlox::bench::report_figure;
  if (none.peak_kib < 0 || all.peak_kib < 0 ||
      all.contacts != static_cast<std::size_t>(kStations) * qvlox::kMaxContacts) {
    qvlox::bench::report_failed("peer memory", "a measuring process failed");
    return qvlox::bench::figures_exit_status();
  }
  const auto per_contact = [&](double bytes) { return bytes / static_cast<double>(all.contacts); };
  const double peak_bytes = static_cast<double>(all.peak_kib - none.peak_kib) * 1024.0;
  static_assert(kStations == 20 && qvlox::kMaxContacts == 4000, "the names say 20 x 4000");
  report_figure("peer memory: 20 stations x 4000 contacts, heap",
                static_cast<double>(all.heap_bytes) / 1e6, "MB", 1);
  report_figure("peer memory: heap a peer contact",
                per_contact(static_cast<double>(all.heap_bytes)), "B", 1,
                Goal{Comparison::at_most, 64});
  report_figure("peer memory: peak resident with the peers", static_cast<double>(all.peak_kib),
                "KiB", 0);
  report_figure("peer memory: peak resident without peers", static_cast<double>(none.peak_kib),
                "KiB", 0);
  report_figure("peer memory: peak resident a peer contact", per_contact(peak_bytes), "B", 1,
                Goal{Comparison::at_most, 64});
  return qvlox::bench::figures_exit_status();
}
