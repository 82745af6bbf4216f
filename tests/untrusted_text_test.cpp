// Text of the data files, the own log's and a peer's, holding terminal escapes: standard error
// shows each control byte as \xNN, and a printout prints it as '?', while the printer codes of
// the printout itself (ESC @, SO, CR LF, FF) are sent as ever.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/untrusted_text.hpp"
#include "tests/export_test_kit.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

const std::string kEsc = "\x1b";

// The control bytes of `text` other than its line ends, each as \xNN; empty when there are
// none.
std::string stray_controls(const std::string& text) {
  std::string stray;
  for (const char byte : text) {
    if (byte != '\n' && is_control_byte(byte)) stray += escape_control_bytes(std::string(1, byte));
  }
  return stray;
}

TEST(UntrustedText, ControlBytesAreEscapedOrPrintedAsQuestionMarks) {
  struct Case {
    std::string text;
    std::string escaped;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"W1AW", "W1AW", "W1AW"},
      {"\x1b]0;X\x07", "\\x1b]0;X\\x07", "?]0;X?"},
      {"A\r\nB\tC\x7f", "A\\x0d\\x0aB\\x09C\\x7f", "A??B?C?"},
      // Code page 437 letters and lines are text; the zero byte of an unwritten field prints.
      {"\x80\x9b\xc4\xff", "\x80\x9b\xc4\xff", "\x80\x9b\xc4\xff"},
      {std::string("A\0B", 3), "A\\x00B", std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escape_control_bytes(c.text));
    EXPECT_EQ(escape_control_bytes(c.text), c.escaped);
    EXPECT_EQ(printable_field(c.text), c.printed);
  }
}

// reporter --report over a log and a peer folder that hold escapes: in the contest names, a
// call, the exchanges and the peer folder's own name.
TEST(UntrustedText, ReporterEscapesPeerTextOnStandardErrorAndPrintsQuestionMarks) {
  TestPlatform tp;
  SetupRecord setup = field_day_setup();
  setup.contest_name = "SPR" + kEsc + "[2JINT";
  setup.same_station_rule = "Y";
  write_log(tp, setup,
            {{"W1" + kEsc + "[2J", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "5" + kEsc + "9\r9",
              "CT\x9b"}});
  const fs::path peer = tp.home / "peers" / ("TENT" + kEsc + "]0;PWNED\x07");
  fs::create_directories(peer);
  SetupRecord other = setup;
  other.contest_name = "OTHER" + kEsc + "[31m";
  write_text(peer / kSetupFile, encode(other));
  write_text(peer / kContactFile,
             log_bytes({{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:00:00Z", "2A", "CT"}},
                       KeyOf::call_band_and_mode));

  const fs::path printer = tp.home / "report.prn";
  const Outcome job = run_reporter_job(
      tp, {"--report", "A", "--printer", printer.string(), "--peer", peer.string()});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(stray_controls(job.err), "") << job.err;
  EXPECT_NE(job.err.find("TENT\\x1b]0;PWNED\\x07 left out: its log is of another contest, "
                         "\"OTHER\\x1b[31m\""),
            std::string::npos)
      << job.err;

  const std::string printed = file_text(printer);
  // The one ESC is the printer's reset; SO still centres the titles, CR only ends lines.
  EXPECT_EQ(printed.substr(0, 2), "\x1b@");
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\x1b'), 1) << printed;
  EXPECT_NE(printed.find("\x0eSPR?[2JINT\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("W1?[2J"), std::string::npos) << printed;
  EXPECT_NE(printed.find("5?9?9"), std::string::npos) << printed;
  EXPECT_NE(printed.find("CT\x9b"), std::string::npos) << printed;
  for (std::size_t at = printed.find('\r'); at != std::string::npos;
       at = printed.find('\r', at + 1)) {
    EXPECT_EQ(printed.substr(at, 2), "\r\n") << "at byte " << at;
  }
  EXPECT_EQ(printed.back(), '\f');
}

// The setup year is read by an export; one that is not a year is named on standard error.
TEST(UntrustedText, ReporterEscapesTheSetupYearOfItsMessage) {
  TestPlatform tp;
  SetupRecord setup = field_day_setup();
  setup.year = "2" + kEsc + "[J";
  write_log(tp, setup, {{"W1AW", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "2A", "CT"}});
  const Outcome job = run_reporter_job(tp, {"--cabrillo", "-", "--class=2A", "--section=CT"});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(stray_controls(job.err), "") << job.err;
  EXPECT_NE(job.err.find("\"2\\x1b[J\""), std::string::npos) << job.err;
}

// log printing while logging from a restored setup whose texts hold escapes.
TEST(UntrustedText, LogPrintsControlBytesOfARestoredSetupAsQuestionMarks) {
  LogRun run;
  run.tp.write_file('A', kSetupFile,
                    setup_bytes("SPR" + kEsc + "[2J\rINT", "RST", "N" + kEsc + "R", "Y",
                                kNewSetupPoints, Printout::on));
  run.tp.write_file('A', kContactFile,
                    contact_bytes("W1AW20 Mtr", "W1AW", "14 Jun 24", "10:00:00L", "20 Mtr", "CW",
                                  "599", "1", number_text(1)));
  run.restore_saved();
  run.contact_after_idle("k2xyz", "", "7");
  run.run();
  const std::string& printed = run.tp.printer.bytes;
  EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
  EXPECT_NE(printed.find("\x0eSPR?[2J?INT\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("N?R"), std::string::npos) << printed;
  EXPECT_NE(printed.find("K2XYZ"), std::string::npos) << printed;
}

}  // namespace
}  // namespace qvlox::testing
