// Printing while logging, through whole runs: the page header, the contact lines, the page
// break after 50 lines, the time of printing in the record, and a printer that is off.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/printer_target.hpp"
#include "tests/log_test_kit.hpp"

namespace qvlox::testing {
namespace {

const std::string kSo = "\x0e";
const std::string kCrLf = "\r\n";

// One printed line: each text placed at its column (counted from 1), then CR LF.
std::string placed(const std::vector<std::pair<int, std::string>>& items) {
  std::string line;
  for (const auto& [column, text] : items) {
    line.resize(std::max(line.size(), static_cast<std::size_t>(column - 1)), ' ');
    line += text;
  }
  return line + kCrLf;
}

// The header of a page for K1ABC in SPRING SPRINT, 2nd exchange RST, no 3rd.
std::string header(int page) {
  return blanks(35) + kSo + "K1ABC" + kCrLf + blanks(72) + "PAGE " + std::to_string(page) + " " +
         kCrLf + placed({{14, kSo + "***  ZEPHYRQUILLBINDER  ***"}}) + kCrLf +
         placed({{28, kSo + "SPRING SPRINT"}}) + kCrLf + placed({{32, kSo + "15 Jun 24"}}) + kCrLf +
         placed({{2, "CONTACT"}, {11, "TIME"}, {75, "QSL"}}) +
         placed({{5, "#"},
                 {10, "(Local)"},
                 {20, "CALL SIGN"},
                 {32, "BAND"},
                 {40, "MODE"},
                 {47, "RST"},
                 {73, "(S) (R)"}}) +
         std::string(79, '-') + kCrLf + kCrLf;
}

// The printer's reset and the first header after it: the "@" of ESC @ takes a column, so the
// header's first line has one blank fewer before its call sign.
std::string reset_and_header() {
  return "\x1b@" + header(1).substr(1);
}

std::string contact_line(int number, const std::string& time, const std::string& call) {
  return placed({{3, number_text(number)},
                 {10, time},
                 {20, call},
                 {32, "20 Mtr"},
                 {40, "CW"},
                 {47, "599"},
                 {73, "( ) ( )"}});
}

TEST(Printing, FiftyLinesToAPageWithTheNextHeaderAtOnce) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
  for (int i = 1; i <= 50; ++i) run.term.line(call_of(i)).press("Enter");
  // Contact 50 filled page 1: the form feed and the page 2 header are out before contact 51.
  std::string after_50;
  run.term.then([&] { after_50 = run.tp.printer.bytes; });
  run.term.line(call_of(51)).press("Enter");
  run.run();

  std::string expected = reset_and_header();
  for (int i = 1; i <= 50; ++i) expected += contact_line(i, "14:03:00", call_of(i));
  expected += '\x0c';
  expected += header(2);
  EXPECT_EQ(after_50, expected);
  expected += contact_line(51, "14:03:00", call_of(51));
  EXPECT_EQ(run.tp.printer.bytes, expected);
  EXPECT_EQ(run.record('C', 51), contact_bytes(call_of(51) + "20 Mtr", call_of(51), "15 Jun 24",
                                               "14:03:00L", "20 Mtr", "CW", "599", "", " 51"));
}

TEST(Printing, TheRecordKeepsTheTimeOfPrinting) {
  for (const bool print : {true, false}) {
    SCOPED_TRACE(print ? "printing on" : "printing off");
    LogRun run;
    run.new_log("SPRING SPRINT", "RST", "", "Y", print ? Printout::on : Printout::off);
    // Entered at 14:03:00, stored five seconds later when the RST is given.
    run.term.wait(100ms).line("w1aw").wait(5s).press("Enter");
    run.run();
    const std::string time = print ? "14:03:05L" : "14:03:00L";
    EXPECT_EQ(run.record('C', 1), contact_bytes("W1AW20 Mtr", "W1AW", "15 Jun 24", time, "20 Mtr",
                                                "CW", "599", "", " 1"));
    if (print) {
      EXPECT_EQ(run.tp.printer.bytes, reset_and_header() + contact_line(1, "14:03:05", "W1AW"));
    } else {
      EXPECT_EQ(run.tp.printer.bytes, "");
    }
  }
}

TEST(Printing, APrinterThatIsOffAsksAgainAndNLetsLoggingGoOnWithoutPrinting) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
  run.term.then([&] { run.tp.printer.failing = true; });
  run.term.wait(100ms).line("w1aw").press("Enter").then([&] {
    EXPECT_EQ(run.shown(10, 18, 44), "║ THERE HAS BEEN AN ERROR IN YOUR RESPONSE ║");
    EXPECT_EQ(run.shown(20, 1, 23), "Turn the printer on ...");
    EXPECT_EQ(run.term.cell(20, 1).fg, 31);
    EXPECT_EQ(run.shown(23, 1, 28), "Press any key to continue...");
  });
  run.term.press("Space").then([&] {
    EXPECT_EQ(run.shown(10, 13, 55), "Do you wish a printout while making contacts (Y or N) ?");
  });
  // After N the contest screen is drawn whole again, with the contact counted.
  run.term.type("n").then([&] {
    EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");
    EXPECT_EQ(run.shown(7, 70, 2), " 1");
    EXPECT_EQ(run.shown(10, 18, 44).find("THERE HAS BEEN"), std::string::npos);
    EXPECT_EQ(run.term.cell(13, 18).bg, 7);
  });
  run.contact_after_idle("k2xyz", "57");
  run.run();
  EXPECT_EQ(run.tp.printer.bytes, "\x1b@");  // nothing more reached the printer
  EXPECT_EQ(run.record('C', 1), contact_bytes("W1AW20 Mtr", "W1AW", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "599", "", " 1"));
  EXPECT_EQ(run.record('C', 2), contact_bytes("K2XYZ20 Mtr", "K2XYZ", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "57", "", " 2"));
  EXPECT_EQ(run.shown(7, 70, 2), " 2");
  EXPECT_EQ(field_bytes(run.file(kSetupFile), kSetupPrintWhileLogging),
            "Y");  // the printout choice is not stored again
}

// F1 pressed while a contact is typed opens the help menu once the entry loop waits again,
// also when the printer failed on that contact: the contact is counted first, so that a help
// command that leaves without drawing the contest screen again (a refused listing start)
// cannot let the next contact overwrite it.
TEST(Printing, HelpOpenedAfterAPrinterFaultKeepsTheFaultedContactCounted) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
  run.term.then([&] { run.tp.printer.failing = true; });
  run.term.wait(100ms).line("w1aw").press("F1").press("Enter");
  run.term.press("Space").then([&] { run.tp.printer.failing = false; }).type("n");
  run.term.then([&] { EXPECT_TRUE(run.menu_shown()); }).type("l").line("abc");
  run.contact_after_idle("k2xyz", "57");
  run.run();
  EXPECT_EQ(field_bytes(run.record('C', 1), kContactDupeKey), fit_field("W1AW20 Mtr", 18));
  EXPECT_EQ(run.record('C', 2), contact_bytes("K2XYZ20 Mtr", "K2XYZ", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "57", "", " 2"));
  EXPECT_EQ(run.records('C'), 2);
}

// A restored log that prints starts again at page 1 with the next contact, without a reset.
TEST(Printing, ARestoredLogPrintsFromPageOneWithoutAReset) {
  LogRun run;
  run.tp.write_file('A', kSetupFile,
                    setup_bytes("SPRING SPRINT", "RST", "", "Y", kNewSetupPoints, Printout::on));
  std::string contacts;
  for (int i = 1; i <= 3; ++i) {
    contacts += contact_bytes({call_of(i), "20 Mtr", "CW", "14 Jun 24", "10:00:00L", "599", ""}, i);
  }
  run.tp.write_file('A', kContactFile, contacts);
  run.restore_saved();
  run.contact_after_idle("k2xyz");
  run.run();
  EXPECT_EQ(run.tp.printer.bytes, header(1) + contact_line(4, "14:03:00", "K2XYZ"));
  EXPECT_EQ(run.record('A', 4), contact_bytes("K2XYZ20 Mtr", "K2XYZ", "15 Jun 24", "14:03:00L",
                                              "20 Mtr", "CW", "599", "", " 4"));
}

// A printer that stops inside a header: once it is on again, the next contact gets the whole
// header before its line.
TEST(Printing, AHeaderCutShortIsPrintedWholeWithTheNextContact) {
  LogRun run;
  run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
  run.term.then([&] { run.tp.printer.failing = true; });
  run.term.wait(100ms).line("w1aw").press("Enter").press("Space");
  run.term.then([&] { run.tp.printer.failing = false; }).type("y").press("Space");
  run.contact_after_idle("k2xyz");
  run.run();
  EXPECT_EQ(run.tp.printer.bytes,
            "\x1b@" + reset_and_header() + contact_line(2, "14:03:00", "K2XYZ"));
}

// A printer fault while printed lines still wait in the printer's queue: beneath the box's
// message the operator is told how many.
TEST(Printing, APrinterFaultSaysHowManyLinesWait) {
  struct Waiting : Printer {
    void send(std::string_view /*bytes*/) override {}
    long lines_waiting() const override { return lines; }
    long lines = 412;
  } waiting;
  for (const auto& [lines, said] :
       {std::pair{412L, "412 lines wait for the printer."},
        std::pair{1L, "1 line waits for the printer."}, std::pair{0L, ""}}) {
    SCOPED_TRACE(lines);
    LogRun run;
    waiting.lines = lines;
    run.tp.printer.through = &waiting;
    run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
    run.term.then([&] { run.tp.printer.failing = true; });
    run.term.wait(100ms).line("w1aw").press("Enter").then([&] {
      EXPECT_EQ(run.shown(20, 1, 23), "Turn the printer on ...");
      EXPECT_EQ(run.term.cell(20, 1).fg, 31);
      EXPECT_EQ(run.row(21), said + blanks(80 - static_cast<int>(std::string(said).size())));
      if (lines > 0) {
        EXPECT_EQ(run.term.cell(21, 1).fg, 7);
      }
      EXPECT_EQ(run.shown(23, 1, 28), "Press any key to continue...");
    });
    run.term.press("Space").type("n");
    run.run();
  }
}

// A printer file that no turning on mends: beneath the printer's message, the error box says
// what the printer target said, its path and the cause.
TEST(Printing, APrinterFileThatCannotBeOpenedIsNamedWithItsCause) {
  LogRun run;
  const std::filesystem::path folder = run.tp.home / "printouts";
  std::filesystem::create_directories(folder);
  const std::filesystem::path missing = run.tp.home / "gone" / "PRINTER.PRN";
  struct Case {
    std::filesystem::path path;
    std::string cause;
    std::string call;
  };
  const std::vector<Case> cases = {{folder, "cannot open: Is a directory", "w1aw"},
                                   {missing, "cannot open: No such file or directory", "n2xx"}};
  run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
  std::vector<std::unique_ptr<PrinterTarget>> targets;
  for (const auto& [path, cause, call] : cases) {
    targets.push_back(open_printer_target(path.string()));
    run.term.then([&run, target = targets.back().get()] { run.tp.printer.through = target; });
    run.term.wait(100ms).line(call).press("Enter").then([&run, path, cause] {
      EXPECT_EQ(run.shown(20, 1, 23), "Turn the printer on ...");
      const std::string said = "printer " + path.string() + ": " + cause;
      EXPECT_EQ(run.row(22), (said + blanks(80)).substr(0, 80));
    });
    // Printing goes on, into the capture alone.
    run.term.press("Space")
        .then([&run] { run.tp.printer.through = nullptr; })
        .type("y")
        .press("Space");
  }
  run.run();
}

// A printer command that takes one byte a second, as a slow serial printer would: the
// printout of hundreds of contacts fills its pipe many times over, and still no key waits for
// it and no fault is raised while it keeps taking bytes. Once it reads faster, it has every
// byte that was printed.
TEST(Printing, ASlowPrinterCommandNeverHoldsUpLoggingAndLosesNothing) {
  ::signal(SIGPIPE, SIG_IGN);
  LogRun run;
  const std::filesystem::path out = run.tp.home / "printed.prn";
  const std::filesystem::path faster = run.tp.home / "faster";
  const std::string command = "|{ while [ ! -e '" + faster.string() +
                              "' ]; do dd bs=1 count=1 status=none; sleep 1; done; cat; } > '" +
                              out.string() + "'";
  auto slow = open_printer_target(command, Paper::letter, std::chrono::seconds(3));
  run.tp.printer.through = slow.get();
  run.new_log("SPRING SPRINT", "RST", "", "Y", Printout::on);
  constexpr int kContacts = 900;  // some 76 KB of printout: more than a pipe holds
  for (int i = 1; i <= kContacts; ++i) {
    // W0AA, W1AA, ... W9AA, W0BA ...: a new call sign for each contact.
    const std::string call{'W', static_cast<char>('0' + i % 10),
                           static_cast<char>('A' + i / 10 % 26), static_cast<char>('A' + i / 260)};
    run.term.line(call).press("Enter");
  }
  long lines_at_end = 0;
  run.term.then([&] {
    EXPECT_EQ(run.shown(20, 8, 11), "CALL SIGN: ");  // the contest screen, no error box
    lines_at_end = run.tp.printer.lines_waiting();
  });
  run.run();
  EXPECT_GT(lines_at_end, 0);  // the pipe was full: the queue held the rest
  EXPECT_EQ(run.records('C'), kContacts);
  std::ofstream(faster.string()).put('\n');
  slow->finish(false);
  std::ifstream in(out, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed.size(), run.tp.printer.bytes.size());
  EXPECT_TRUE(printed == run.tp.printer.bytes);
}

}  // namespace
}  // namespace qvlox::testing
