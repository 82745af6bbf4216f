#pragma once
// A whole run of the logging program against the fake terminal and the test platform: the key
// sequences of the usual dialogues, and readers of the screen and the data files.

#include <chrono>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "log/start_up.hpp"
#include "log/state.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/peer_reader.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "tests/program_run.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {

using namespace std::chrono_literals;

// The answer to the printout question of the setup.
enum class Printout { off, on };

struct LogRun : ProgramRun<LogRun, FakeTerminal> {
  std::optional<PeerSet> peers;
  LogClub club;
  LogRadio radio;  // none unless the test gives one
  LogKeyer keyer;  // none unless the test gives one

  LogRun() {
    term.on_idle = [this](std::chrono::milliseconds passed) { tp.advance(passed.count()); };
  }

  // The other stations of the club, and this station's name on every drive.
  // `peers_folder` is a folder whose subfolders are stations too, taken as they appear.
  LogRun& with_peers(const std::vector<std::filesystem::path>& folders,
                     std::string_view station = "STATION2",
                     std::optional<std::filesystem::path> peers_folder = std::nullopt) {
    club.peers = &peers.emplace(folders, std::move(peers_folder));
    club.station_names.fill(std::string(station));
    club.keeps_status = true;
    return *this;
  }

  // Runs the program until the script runs out, or until the program ends where the test
  // expects it to; any other end fails the test.
  void run(std::source_location where = std::source_location::current()) {
    Platform platform = tp.platform();
    run_program([&] { return run_log(console, platform, club, radio, keyer); }, where);
  }

  // Title, clock accepted, restore answered `restore`.
  LogRun& start(bool restore = false) {
    term.press("Space").type("y").type(restore ? "y" : "n");
    return *this;
  }

  // The setup from the printout question on; an empty exch2 (Field Day) skips the exchange
  // questions. Printing on is confirmed with the space bar.
  LogRun& setup(std::string_view call, std::string_view contest, std::string_view exch2 = "",
                std::string_view exch3 = "", std::string_view rule = "",
                Printout printout = Printout::off) {
    if (printout == Printout::on) {
      term.type("y").press("Space");
    } else {
      term.type("n");
    }
    term.line(call).line(contest);
    if (!exch2.empty()) term.line(exch2).line(exch3).type(rule);
    return *this;
  }

  // A new log on drive C for K1ABC with the band and mode chosen by their menu keys.
  LogRun& new_log(std::string_view contest, std::string_view exch2 = "RST",
                  std::string_view exch3 = "", std::string_view rule = "Y",
                  Printout printout = Printout::off, std::string_view band = "j",
                  std::string_view mode = "2") {
    start();
    term.type("c");
    setup("k1abc", contest, exch2, exch3, rule, printout);
    term.type(band).type(mode);
    return *this;
  }

  // Title, clock accepted, the saved log restored past the disk prompt, band and mode by
  // their menu keys.
  LogRun& restore_saved(std::string_view band = "j", std::string_view mode = "2") {
    start(true).term.press("Space").type(band).type(mode);
    return *this;
  }

  // One contact: the call sign and the items ("" presses Enter alone). A call sign ending in
  // '/', or an exch2 of "/", ends the script of the contact after the call sign.
  LogRun& contact(std::string_view call, std::string_view exch2 = "", std::string_view exch3 = "") {
    term.line(call);
    if (exch2 == "/" || call.ends_with('/')) return *this;
    term.line(exch2);
    if (!exch3.empty()) term.line(exch3);
    return *this;
  }

  // One contact after 10 ms of idling, which lets the program's idle loop run first.
  LogRun& contact_after_idle(std::string_view call, std::string_view exch2 = "",
                             std::string_view exch3 = "") {
    term.wait(10ms);
    return contact(call, exch2, exch3);
  }

  // The console's own cells (one byte each).
  std::string screen(int row, int column, int length) const {
    return console.text_at(row, column, length);
  }
  // What the terminal shows (UTF-8), a part of a row or a whole row.
  std::string shown(int row, int column, int length) const {
    return term.text_at(row, column, length);
  }
  std::string row(int r) const { return term.row_text(r); }
  bool menu_shown() const { return row(1).find("HELP SCREEN MENU") != std::string::npos; }
};

inline std::string blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// The point fields of a new setup: no bonus, no point values, multiplier 1.
inline constexpr std::string_view kNewSetupPoints = "0   0   0   0   0   0   0   0   0   1   ";

// The bytes of a setup record for K1ABC in 2024.
inline std::string setup_bytes(std::string_view contest, std::string_view exch2,
                               std::string_view exch3, std::string_view rule,
                               std::string_view points = kNewSetupPoints,
                               Printout printout = Printout::off) {
  return fit_field("K1ABC", 10) + fit_field(contest, 26) + fit_field(exch2, 12) +
         fit_field(exch3, 12) + "2024" + (printout == Printout::on ? "Y" : "N") +
         std::string(rule) + std::string(points);
}

}  // namespace qvlox::testing
