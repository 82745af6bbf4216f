// reporter from a script: the real binary with no terminal prints a report byte for byte as
// its menu does, and writes the log as Cabrillo and ADIF files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake_terminal.hpp"
#include "reporter/export_files.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/console.hpp"
#include "shared/version.hpp"
#include "tests/export_test_kit.hpp"
#include "tests/log_test_kit.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/processes.hpp"

namespace qvlox::testing {
namespace {

// The printout of the interactive program: title and printer check passed, then `keys` at
// the menu, until the program asks for a key the script does not have.
std::string interactive_printout(TestPlatform& tp, std::string_view keys) {
  // The two Space presses answer the title and the printer check before `keys` reaches the menu.
  // The fake terminal supplies the input and shows the screen, while tp.printer collects the
  // output. The two are separate, so the screen can be checked without touching the printed bytes.
  FakeTerminal terminal;
  Console console(terminal, tp.printer);
  // Polling at an interval of zero keeps a scripted run from spending real time between looks at
  // the keyboard.
  console.set_poll_interval(std::chrono::milliseconds(0));
  terminal.press("Space Space").type(keys);
  Platform platform = tp.platform();
  // ScriptEnded is the expected way out of run_reporter here, not an error. It unwinds the program
  // while it waits at the menu, and what was printed up to then stays in tp.printer, which belongs
  // to the caller.
  try {
    run_reporter(console, platform);
  } catch (const ScriptEnded&) {
  }
  // If the program had left early with keys still unread, the printout would belong to a shorter
  // script. Comparing a batch job with it would then prove nothing.
  EXPECT_TRUE(terminal.script_done());
  // Back at the menu, which is where the script ends.
  EXPECT_EQ(terminal.text_at(2, 31, 19), "  PRINT DIRECTORY  ");
  // Nothing here clears tp.printer, so a second call on the same TestPlatform would return both
  // printouts. The callers make a new platform for each printout.
  return tp.printer.bytes;
}

// The menu's printout is the reference and the batch job must equal it byte for byte. The last
// letter of the list is a lower-case "c", so the option has to take small letters as the menu
// does. The platform is made anew for each letter.
TEST(ReporterReportJob, EveryReportPrintsTheBytesOfTheMenusPrintout) {
  for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "N", "c"}) {
    SCOPED_TRACE(letter);
    TestPlatform tp;
    write_log(tp, field_day_setup(), field_day_contacts());
    // The "n" after the letter declines a further copy, which leaves one copy to compare with the
    // job's default of one.
    const std::string menu = interactive_printout(tp, std::string(letter) + "n");
    // Without a lower bound on the size, two empty printouts would compare equal and the test
    // would pass with nothing printed.
    ASSERT_GT(menu.size(), 1000u);  // header, headings and the contacts

    const fs::path printer = tp.home / "batch.prn";
    // The job prints to a path of its own, apart from tp.printer, so the bytes of the menu run and
    // of the job cannot mix.
    const Outcome job = run_reporter_job(tp, {"--report", letter, "--printer", printer.string()});
    EXPECT_EQ(job.status, 0) << job.err;
    EXPECT_EQ(job.out, "");
    EXPECT_EQ(job.err, "");
    EXPECT_EQ(file_text(printer), menu);
  }
}

// The printouts are compared whole, and the second pages are then counted as an independent check,
// because two equal printouts could both number their pages wrongly.
TEST(ReporterReportJob, CopiesPrintAsTheCopyQuestionWould) {
  TestPlatform tp;
  std::vector<Contact> contacts;
  // 51 contacts: two pages, so that each copy's page count starts again at 1.
  contacts.reserve(51);
  for (int i = 0; i < 51; ++i) {
    contacts.push_back({call_of(i), "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "5A", "NH"});
  }
  write_log(tp, field_day_setup(), contacts);
  // "A" prints the first copy, each "y" asks for one more and "n" ends it: 1 + 1 + 1 = 3 copies,
  // which is what --copies=3 asks for below.
  const std::string menu = interactive_printout(tp, "Ayyn");

  const fs::path printer = tp.home / "batch.prn";
  // This run uses the "--option=value" spelling and a lower-case letter, where the test before it
  // passes the value as a separate argument. Both spellings have to lead to the same job.
  const Outcome job =
      run_reporter_job(tp, {"--report=a", "--copies=3", "--printer=" + printer.string()});
  EXPECT_EQ(job.status, 0) << job.err;
  const std::string printed = file_text(printer);
  EXPECT_EQ(printed, menu);
  std::size_t second_pages = 0;
  // The blank after the 2 keeps page numbers such as 20 from matching. Each search starts one past
  // the last hit, and npos ends the loop.
  for (std::size_t at = printed.find("PAGE 2 "); at != std::string::npos;
       at = printed.find("PAGE 2 ", at + 1)) {
    ++second_pages;
  }
  // Three copies of two pages hold three second pages. If the numbering ran on from copy to copy,
  // the pages would be 1 to 6 and the count would be one.
  EXPECT_EQ(second_pages, 3u);
}

// A job's printer may be standard output ("-"), as an export's file may: the same bytes as a
// printer file, also through a pipe whose reader starts late, after the pipe is full. On the
// terminal, where the screens are drawn, it is refused.
TEST(ReporterReportJob, APrinterOfStandardOutputTakesThePrintoutOfAJob) {
  TestPlatform tp;
  std::vector<Contact> contacts;
  contacts.reserve(3000);
  for (int i = 0; i < 3000; ++i) {
    contacts.push_back({call_of(i), "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "5A", "NH"});
  }
  write_log(tp, field_day_setup(), contacts);
  const fs::path printer = tp.home / "batch.prn";
  const Outcome to_file = run_reporter_job(tp, {"--report", "A", "--printer", printer.string()});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  const std::string printout = file_text(printer);
  ASSERT_GT(printout.size(), std::size_t{4} << 16);  // more than a pipe holds

  const Outcome job = run_reporter_job(tp, {"--report", "A", "--printer", "-"});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(job.err, "");
  EXPECT_TRUE(job.out == printout) << job.out.size() << " bytes, not " << printout.size();

  const CommandResult piped =
      run_command("bash -c 'set -o pipefail; TZ=UTC0 timeout 60 " +
                  (fs::path(QVLOX_BINARY_DIR) / "reporter").string() + " --home " +
                  tp.home.string() + " --report A --printer - </dev/null | { sleep 1; cat; }'");
  EXPECT_EQ(piped.status, 0);
  EXPECT_TRUE(piped.out == printout) << piped.out.size() << " bytes, not " << printout.size();

  for (const char* program : {"reporter", "log"}) {
    SCOPED_TRACE(program);
    const Outcome refused = run_program_job(tp, program, {"--printer", "-"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, std::string(program) +
                               ": the printer cannot be standard output (-): the program draws "
                               "its screens there; give a file, a device, |COMMAND or FILE.pdf\n");
  }
}

// The same job to a PDF printer target: one PDF page per printed page, with its text.
TEST(ReporterReportJob, APdfPrinterTargetHoldsThePagesOfTheReport) {
  TestPlatform tp;
  std::vector<Contact> contacts;
  contacts.reserve(120);
  for (int i = 0; i < 120; ++i) {
    // Bands alternate and each third contact is VOICE. Contact 0 is 40 Mtr VOICE, contact 1 is 20
    // Mtr CW and contact 3 is 20 Mtr VOICE, so the pages hold a mix of all four band and mode
    // pairs instead of identical lines.
    contacts.push_back({call_of(i), i % 2 ? "20 Mtr" : "40 Mtr", i % 3 ? "CW" : "VOICE",
                        "22 Jun 24", "18:04:00Z", "5A", "NH"});
  }
  write_log(tp, field_day_setup(), contacts);
  const fs::path printout = tp.home / "report.prn";
  const fs::path pdf = tp.home / "report.pdf";
  // The plain printout is made first and serves as the reference. It is asserted because a failed
  // run would leave nothing to compare the PDF with. The two jobs differ only in the name of the
  // target, and the .pdf ending makes the second one a PDF.
  ASSERT_EQ(run_reporter_job(tp, {"--report=N", "--printer", printout.string()}).status, 0);
  const Outcome job = run_reporter_job(tp, {"--report=N", "--printer", pdf.string()});
  EXPECT_EQ(job.status, 0) << job.err;

  const std::vector<std::string> printed_pages = printout_page_texts(file_text(printout));
  // The 120 lines fall into pages of 50, 50 and 20. This is asserted on the printout before the
  // PDF is compared with it, so that a split into the wrong number of pages is seen here first.
  ASSERT_EQ(printed_pages.size(), 3u);  // 120 lines, 50 to a page
  EXPECT_EQ(pdf_page_count(pdf), 3);
  // One text per page is compared, so a line that moved to a neighbouring page fails the test even
  // if no text is lost.
  EXPECT_EQ(pdf_page_texts(pdf, Paper::letter), printed_pages);
}

// Without a saved log the job says so and fails; the reporter creates nothing on the drive,
// whether its folder is missing or empty.
TEST(ReporterReportJob, NoSavedLogIsSaidAndNothingIsCreated) {
  for (const bool folder_there : {false, true}) {
    SCOPED_TRACE(folder_there ? "an empty folder" : "no folder");
    TestPlatform tp;
    // The folder "A" under the platform's home stands for drive A:. A missing folder and an empty
    // one must give the same message.
    const fs::path folder = tp.home / "A";
    if (folder_there) fs::create_directory(folder);
    // Both letters run on the same platform, so anything the first job left on the drive would be
    // there for the second job and for the checks after the loop.
    for (const char* letter : {"I", "A"}) {
      const Outcome job =
          run_reporter_job(tp, {"--report", letter, "--printer", (tp.home / "batch.prn").string()});
      // Status 1 means a well-formed command that could not be carried out. Arguments that are
      // refused give status 2 in the tests below.
      EXPECT_EQ(job.status, 1);
      EXPECT_EQ(job.err, "reporter: drive A: holds no saved log; nothing was printed\n");
    }
    // The folder must be there exactly when the test made it, so a reporter that creates a missing
    // drive folder on opening it fails here.
    EXPECT_EQ(fs::exists(folder), folder_there);
    if (folder_there) {
      EXPECT_TRUE(fs::is_empty(folder));
    }
  }
}

// Every message of a job names the program as it was started (here as installed), those of the
// records left out too.
TEST(ReporterReportJob, EveryMessageNamesTheProgramAsItWasStarted) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  std::string contacts = tp.file_bytes('A', kContactFile);
  contacts.replace(kContactRecordLength, kContactRecordLength,
                   std::string(kContactRecordLength, '\0'));
  tp.write_file('A', kContactFile, contacts);
  const fs::path installed = tp.home / "qvlox-reporter";
  fs::create_symlink(fs::path(QVLOX_BINARY_DIR) / "reporter", installed);
  const std::vector<std::vector<std::string>> jobs = {
      {"--report", "I", "--printer", (tp.home / "batch.prn").string()},
      {"--cabrillo", "-", "--class", "3a", "--section=CT"},
      {"--summary", "-"},
  };
  for (const std::vector<std::string>& job : jobs) {
    SCOPED_TRACE(job[0] + " " + job[1]);
    const Outcome outcome = run_program_job(tp, installed.string(), job);
    std::istringstream lines(outcome.err);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_TRUE(line.starts_with("qvlox-reporter: ")) << line;
    }
    EXPECT_GT(count, 0) << "the damaged record is named";
  }
}

// A damaged record (zeroed, as a torn block leaves it) in the middle hides none of the
// contacts after it: the report prints them, the export writes them, and both name the
// damaged record on standard error and count it; the summary, made without it, names it too.
TEST(ReporterReportJob, ADamagedRecordIsNamedAndTheContactsAfterItAreKept) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  // The contact file is a row of records of one fixed length, with no separators. Record n,
  // counted from 1, starts at byte (n - 1) * kContactRecordLength, and the file size divided by
  // that length gives the number of records.
  std::string contacts = tp.file_bytes('A', kContactFile);
  const int records = static_cast<int>(contacts.size() / kContactRecordLength);
  // With four records or more, record 2 and the last record are different ones and at least one
  // more lies between them. The test relies on this when it looks for contacts after the damage.
  ASSERT_GE(records, 4);
  // The call signs have to be read before the damage is done, because a zeroed record has none
  // left to decode. Fields are padded with blanks, which are dropped so that the call can be
  // searched for in the outputs.
  const std::string second_call = drop_trailing_blanks(
      decode_contact(std::string_view(contacts).substr(kContactRecordLength, kContactRecordLength))
          .call_sign);
  const std::string last_call = drop_trailing_blanks(
      decode_contact(std::string_view(contacts).substr(static_cast<std::size_t>(records - 1) *
                                                       kContactRecordLength))
          .call_sign);
  // The replacement is as long as the record it overwrites. A shorter or longer one would shift
  // the start of each later record and damage those as well.
  contacts.replace(kContactRecordLength, kContactRecordLength,
                   std::string(kContactRecordLength, '\0'));
  tp.write_file('A', kContactFile, contacts);
  const std::string named =
      "reporter: record 2 of drive A: is damaged (it holds no contact) and is left out\n";

  const fs::path printer = tp.home / "batch.prn";
  const Outcome report = run_reporter_job(tp, {"--report", "I", "--printer", printer.string()});
  // This status tells a script that the output was written but lacks contacts that could not be
  // read. It differs from 0, for a complete run, and from 1, for a run that failed.
  EXPECT_EQ(report.status, kWrittenWithContactsLeftOut) << report.err;
  EXPECT_EQ(report.err, named);
  const std::string printed = file_text(printer);
  // The damaged contact must be gone and the last one still there. Checking only the first would
  // also pass on a report that stops at the damage.
  EXPECT_EQ(printed.find(second_call), std::string::npos);
  EXPECT_NE(printed.find(last_call), std::string::npos) << "a contact after the damage is lost";

  const Outcome cabrillo =
      run_reporter_job(tp, {"--cabrillo", "-", "--class", "3a", "--section=CT"});
  EXPECT_EQ(cabrillo.status, kWrittenWithContactsLeftOut) << cabrillo.err;
  // Only the start is compared, since the export goes on to name further contacts it leaves out
  // and ends with its count.
  EXPECT_EQ(cabrillo.err.substr(0, named.size()), named);
  EXPECT_NE(cabrillo.err.find(" left out: "), std::string::npos) << cabrillo.err;
  EXPECT_NE(cabrillo.err.find(", 1 damaged record\n"), std::string::npos) << cabrillo.err;
  EXPECT_NE(cabrillo.out.find(last_call), std::string::npos);
  // The blank after the call makes it match as a whole field, so a longer call sign that begins
  // with the same letters does not count as a hit.
  EXPECT_EQ(cabrillo.out.find(second_call + " "), std::string::npos);

  const Outcome summary = run_reporter_job(tp, {"--summary", "-"});
  EXPECT_EQ(summary.status, kWrittenWithContactsLeftOut) << summary.err;
  // Contact 9 keeps the number it has in the undamaged log, so the damaged record still takes up
  // its own number. Contact 7, which the Cabrillo export leaves out for its band, is not named,
  // because the summary does not need a Cabrillo band name.
  EXPECT_EQ(summary.err,
            named + "reporter: contact 9 left out: its call sign holds control bytes\n");
  EXPECT_NE(summary.out.find("Claimed score: "), std::string::npos) << summary.out;
}

// A contact file cut off at any length ends the log at its last whole record, whatever the
// bytes of the part after it: the report, the export and the summary leave that part out and
// name it, and the restore of the log cuts it off and goes on after the same contacts. A tail
// of 83 to 86 bytes holds the number field's first bytes, which read as a number above 0.
TEST(ReporterReportJob, ATornLastRecordOfAnyLengthIsLeftOutAsTheRestoreCutsIt) {
  const std::vector<Contact> contacts = sprint_contacts();
  const std::string whole = log_bytes(contacts, KeyOf::call_band_and_mode);
  const std::size_t three = static_cast<std::size_t>(3) * kContactRecordLength;
  const std::string fourth_call = contacts[3].call_sign;
  for (const int tail : {0, 1, 40, 82, 83, 84, 85, 86, 87}) {
    SCOPED_TRACE("a tail of " + std::to_string(tail) + " bytes");
    const bool torn = tail > 0 && tail < kContactRecordLength;
    const int kept = torn || tail == 0 ? 3 : 4;
    const std::string bytes = whole.substr(0, three + static_cast<std::size_t>(tail));
    TestPlatform tp;
    write_log(tp, sprint_setup(), {});
    tp.write_file('A', kContactFile, bytes);
    const std::string named = torn ? "reporter: record 4 of drive A: is a torn last record of " +
                                         std::to_string(tail) + (tail == 1 ? " byte" : " bytes") +
                                         " (its end was never written) and is left out\n"
                                   : "";
    const int status = torn ? kWrittenWithContactsLeftOut : 0;

    const Outcome adif = run_reporter_job(tp, {"--adif=-"});
    EXPECT_EQ(adif.status, status) << adif.err;
    EXPECT_EQ(adif.err, named + "reporter: " + std::to_string(kept) + " contacts written, " +
                            (torn ? "1 left out: 0 deleted, 1 unreadable, 0 on a band or mode "
                                    "ADIF has no name for\n"
                                  : "none left out\n"));

    const fs::path printer = tp.home / "batch.prn";
    const Outcome report = run_reporter_job(tp, {"--report", "I", "--printer", printer.string()});
    EXPECT_EQ(report.status, status) << report.err;
    EXPECT_EQ(report.err, named);
    const std::string printed = file_text(printer);
    EXPECT_EQ(printed.find('\0'), std::string::npos) << "a zero byte printed";
    EXPECT_EQ(printed.find(fourth_call) != std::string::npos, kept == 4) << printed;

    const Outcome summary = run_reporter_job(tp, {"--summary", "-"});
    EXPECT_EQ(summary.status, status) << summary.err;
    EXPECT_EQ(summary.err, named);

    // The restore counts as many, names the tail it cuts off, and stores the next after them.
    LogRun run;
    run.tp.write_file('A', kSetupFile, encode(sprint_setup()));
    run.tp.write_file('A', kContactFile, bytes);
    run.start(true).term.press("Space");
    if (torn) {
      run.term.then([&] {
        EXPECT_NE(run.screen(15, 1, 80).find("A torn last record of " + std::to_string(tail)),
                  std::string::npos);
      });
      run.term.press("Space");
    }
    run.term.type("j").type("2");
    run.term.then([&] { EXPECT_EQ(run.screen(7, 70, 2), " " + std::to_string(kept)); });
    run.contact("k9zz", "599", "ct");
    run.run();
    EXPECT_EQ(run.records('A'), kept + 1);
    EXPECT_EQ(field_bytes(run.record('A', kept + 1), kContactCallSign).substr(0, 4), "K9ZZ");
  }
}

// A count of one is said in the singular: the summary's contact on a band without a Cabrillo
// name (3 Mtr), the export's line for a file of one contact.
TEST(ReporterSummary, OneContactIsSaidAsOne) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  const Outcome summary = run_reporter_job(tp, {"--summary", "-"});
  EXPECT_NE(summary.out.find(
                "\n1 contact on a band the Cabrillo export has no name for scores no points\n"),
            std::string::npos)
      << summary.out;

  write_log(tp, sprint_setup(), {sprint_contacts().front()});
  const Outcome adif = run_reporter_job(tp, {"--adif", "-"});
  EXPECT_EQ(adif.err, "reporter: 1 contact written, none left out\n");
}

// The README's first contest: the drive its step 3 chooses (A: a key at its blank-disk prompt)
// is the one reporter reads, so its step 9 finds the contacts logged.
TEST(FirstContest, TheReadmesDriveIsTheOneReporterReads) {
  const std::string readme = file_text(fs::path(QVLOX_SOURCE_DIR) / "README.md");
  constexpr std::string_view kStep = "Choose the data drive ";
  const std::size_t step = readme.find(kStep);
  ASSERT_NE(step, std::string::npos);
  std::size_t at = step + kStep.size();
  if (readme[at] == '(') ++at;
  const std::string drive = readme.substr(at, 1);
  ASSERT_NE(std::string_view("ABCD").find(drive), std::string_view::npos) << drive;
  LogRun r;
  r.start().term.type(drive).press("Space");  // past the blank-disk prompt
  r.setup("w1aw", "field day");
  r.term.type("j").type("2");
  r.contact("k1abc", "2a", "ct");
  r.run();
  const Outcome adif = run_reporter_job(r.tp, {"--adif", "-"});
  EXPECT_EQ(adif.status, 0) << adif.err;
  EXPECT_NE(adif.out.find("<CALL:5>K1ABC "), std::string::npos) << adif.err;
}

TEST(ReporterReportJob, ALetterTheMenuDoesNotOfferIsRefused) {
  // "K" and "o" are letters outside A to J and N, "AB" starts with a letter that is offered but is
  // too long, and "1" is no letter at all. Taking only the first character would let "AB" through.
  for (const char* letter : {"K", "o", "AB", "1"}) {
    SCOPED_TRACE(letter);
    TestPlatform tp;
    write_log(tp, field_day_setup(), field_day_contacts());
    const fs::path printer = tp.home / "batch.prn";
    const Outcome job = run_reporter_job(tp, {"--report", letter, "--printer", printer.string()});
    EXPECT_EQ(job.status, 2);
    // The message repeats the argument as it was typed, so "o" is quoted in lower case.
    EXPECT_EQ(job.err, "reporter: unknown report letter \"" + std::string(letter) +
                           "\": give one of A to J, or N\n");
    // The letter is checked before the printer target is opened. A refused job therefore leaves no
    // empty file behind and does not overwrite an earlier printout.
    EXPECT_FALSE(fs::exists(printer));
  }
}

TEST(ReporterReportJob, APrinterFaultIsReportedWithItsNumber) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  // The folder of the target does not exist, so the printer file cannot be created although the
  // report itself could be made.
  const Outcome job =
      run_reporter_job(tp, {"--report=A", "--printer", (tp.home / "no-folder" / "x.prn").string()});
  EXPECT_EQ(job.status, 1);
  // rfind with position 0 looks only at the start of the string, which makes this a test for a
  // prefix. What follows the error number is not pinned down.
  EXPECT_EQ(job.err.rfind("reporter: error 25: ", 0), 0u) << job.err;
}

// A printer command's result is the job's: its input is closed at the end and it has the
// time limit to finish; a command that fails, or is not there, makes the job fail.
TEST(ReporterReportJob, APrinterCommandsResultIsTheJobs) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  const fs::path expected = tp.home / "expected.prn";
  // A printout to a plain file gives the bytes that the printer command below should receive.
  ASSERT_EQ(run_reporter_job(tp, {"--report=A", "--printer", expected.string()}).status, 0);
  const fs::path printed = tp.home / "printed.prn";
  // The command sleeps 1.5 seconds before it reads anything, and the limit of 4 seconds leaves
  // room for that. A job that returned without waiting would find the output missing or
  // incomplete. The cat ends only when its input is closed, so a pipe left open would run into the
  // limit.
  const Outcome slow =
      run_reporter_job(tp, {"--report=A", "--printer-timeout", "4", "--printer",
                            "|sleep 1.5; cat > " + shell_quoted(printed.string())});
  EXPECT_EQ(slow.status, 0) << slow.err;
  EXPECT_EQ(slow.err, "");
  EXPECT_EQ(file_text(printed), file_text(expected));

  // `said` is a text the message must contain. An empty one is found in any string, so for the
  // missing command only the exit status and the error number are checked.
  struct Case {
    const char* name;
    std::string printer;
    const char* said;
  };
  // The first command reads the whole printout and only then fails, so the writes to it succeed
  // and its exit status is the only sign of trouble. With a missing command, a write to the pipe
  // may fail as well.
  for (const Case& c :
       {Case{"a command that ends with status 5", "|cat >/dev/null; exit 5", "ended with status 5"},
        Case{"a command that is not there", "|qvlox-no-such-printer-command", ""}}) {
    // A missing command ends before or after the printout reached it: each run must see it.
    for (int run = 0; run < 5; ++run) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
      const Outcome job = run_reporter_job(tp, {"--report=A", "--printer", c.printer});
      // Both failures have to come out as printer error 25, whether they show up while the report
      // is written or only when the command has ended.
      EXPECT_EQ(job.status, 1) << job.err;
      EXPECT_EQ(job.err.rfind("reporter: error 25: ", 0), 0u) << job.err;
      EXPECT_NE(job.err.find(c.said), std::string::npos) << job.err;
    }
  }
}

// The whole file is compared, header and contact lines alike, so a change in the order of the
// header lines or in the spacing of a QSO line shows up here.
TEST(ReporterCabrillo, FieldDayLineByLine) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  const fs::path file = tp.home / "w1xyz.log";
  // The time zone is handed to the job as an environment setting, which keeps the conversion of
  // local times from depending on the machine that runs the test. The class is given in lower case
  // and is written as 3A.
  const Outcome job =
      run_reporter_job(tp, {"--cabrillo", file.string(), "--class", "3a", "--section=CT"},
                       {std::string(kEasternZone)});
  EXPECT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
  EXPECT_EQ(job.out, "");
  // The unreadable contact 9 is named before contact 7, so the messages are not in order of
  // contact number. The deleted contact is counted but not named. The 8 written and 3 left out
  // account for all 11 contacts, and the points listed below add up to 15: 300 + 2 x 15 = 330.
  EXPECT_EQ(job.err,
            "reporter: contact 9 left out: its call sign holds control bytes\n"
            "reporter: contact 7 left out: Cabrillo has no band for \"3 Mtr\"\n"
            "reporter: 8 contacts written, 3 left out: 1 deleted, 1 unreadable, 1 on a band or "
            "mode Cabrillo has no name for\n");
  // Score: bonus 300 + multiplier 2 x (CW 2 + phone 1 + RTTY 2 + packet 2 + SSTV 2 + two
  // extra-mode contacts 4 + AMTOR 2); the contact left out counts nothing.
  expect_lines(file_text(file),
               {
                   "START-OF-LOG: 3.0",
                   "CONTEST: ARRL-FD",
                   "CALLSIGN: W1XYZ",
                   "LOCATION: CT",
                   "CLAIMED-SCORE: 330",
                   // One line in two literals. NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                   "SOAPBOX: Times of 2 QSOs logged in local time were converted to UTC "
                   "(UTC-04:00)",
                   "CREATED-BY: qvlox reporter " + std::string(kQvloxVersion),
                   "QSO: 14000 CW 2024-06-22 1804 W1XYZ 3A CT K1ABC 5A NH",
                   "QSO: 144 DG 2024-06-23 0102 W1XYZ 3A CT VE3AAA 1D ON",
                   "QSO: 222 DG 2024-06-23 0200 W1XYZ 3A CT N0CALL 3F CO",
                   "QSO: 10G DG 2024-06-23 0300 W1XYZ 3A CT AA1AA 1B WMA",
                   "QSO: 7000 PH 2024-06-23 0330 W1XYZ 3A CT W2XYZ 2A ENY",
                   "QSO: 21000 DG 2024-06-23 0500 W1XYZ 3A CT W9ZZ 4A IL",
                   "QSO: 1800 DG 2024-06-23 0600 W1XYZ 3A CT K5QQ 1E STX",
                   "QSO: 3500 DG 2024-06-23 1100 W1XYZ 3A CT VA2ZZ 2B QC",
                   "END-OF-LOG:",
               });
}

TEST(ReporterCabrillo, FieldDayNeedsTheClassAndSectionSent) {
  // The three sets are neither option, the class alone and the section alone. Each has to be
  // refused, since every QSO line of a Field Day log carries both values.
  for (const std::vector<std::string>& given :
       {std::vector<std::string>{}, {"--class=3A"}, {"--section=CT"}}) {
    TestPlatform tp;
    write_log(tp, field_day_setup(), field_day_contacts());
    std::vector<std::string> args = {"--cabrillo", (tp.home / "fd.log").string()};
    args.insert(args.end(), given.begin(), given.end());
    const Outcome job = run_reporter_job(tp, args);
    EXPECT_EQ(job.status, 2);
    EXPECT_EQ(job.err,
              "reporter: a Field Day log needs the class and section sent: give --class and "
              "--section\n");
    // The options are checked before the output is opened, so a refused command leaves no file.
    EXPECT_FALSE(fs::exists(tp.home / "fd.log"));
  }
}

// An option the log's contest or the file has no use for, or one given twice, would be
// dropped without a word: each is refused with status 2 and nothing is written.
TEST(ReporterCabrillo, AnOptionThatDoesNothingOrIsGivenTwiceIsRefused) {
  struct Case {
    const char* name;
    bool field_day;
    std::vector<std::string> args;  // after --cabrillo FILE
    std::string err;                // the first line of standard error
  };
  const std::vector<Case> cases = {
      {"the exchange sent of a Field Day log",
       true,
       {"--class=2A", "--section=CT", "--sent=2A CT"},
       "reporter: --sent is for contests other than Field Day: a Field Day log sends the class "
       "and section given with --class and --section"},
      {"a class and section of another contest",
       false,
       {"--sent=599 MA", "--section=CT"},
       "reporter: --class and --section are for a Field Day log: give the exchange sent with "
       "--sent"},
      {"a second file", true, {"--cabrillo=b.log"}, "reporter: option --cabrillo is given twice"},
      {"the ADIF voice mode",
       false,
       {"--voice-mode=FM"},
       "reporter: option --voice-mode needs --adif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform tp;
    if (c.field_day) {
      write_log(tp, field_day_setup(), field_day_contacts());
    } else {
      write_log(tp, sprint_setup(), sprint_contacts());
    }
    std::vector<std::string> args = {"--cabrillo", (tp.home / "a.log").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome job = run_reporter_job(tp, args);
    EXPECT_EQ(job.status, 2);
    EXPECT_EQ(job.err.substr(0, job.err.find('\n')), c.err);
    EXPECT_FALSE(fs::exists(tp.home / "a.log"));
  }
}

TEST(ReporterCabrillo, OtherContestsWithEveryHeaderOption) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  // The values are typed in lower case to show which of them are put in capitals: the exchange
  // sent, the contest, the location, the categories and the operators. Club, name, email and
  // soapbox keep their case. "José" goes out as "Jose", as the file holds plain ASCII.
  const Outcome job = run_reporter_job(tp,
                                       {"--cabrillo=-",
                                        "--sent",
                                        "599 ma",
                                        "--contest",
                                        "na-sprint-cw",
                                        "--location",
                                        "ma",
                                        "--category-operator",
                                        "single-op",
                                        "--category-station",
                                        "fixed",
                                        "--category-transmitter",
                                        "one",
                                        "--category-power",
                                        "low",
                                        "--club",
                                        "Yankee Radio Club",
                                        "--name",
                                        "José Ruiz",
                                        "--email",
                                        "k1abc@example.org",
                                        "--operators",
                                        "k1abc w1aw",
                                        "--soapbox",
                                        "Good conditions.",
                                        "--soapbox=Rain in the evening."},
                                       {std::string(kEasternZone)});
  EXPECT_EQ(job.status, 0) << job.err;
  // The messages go to standard error even when the file goes to standard output, so a script can
  // pipe the file on without filtering it.
  EXPECT_EQ(job.err, "reporter: 5 contacts written, none left out\n");
  // The soapbox lines come in the order they were given, followed by the program's own line on
  // converted times. N2XX is the second contact of the log but goes out last: its 12:00 local time
  // in July is 16:00 UTC, after K4AA at 15:00.
  expect_lines(job.out,
               {
                   "START-OF-LOG: 3.0",
                   "CONTEST: NA-SPRINT-CW",
                   "CALLSIGN: K1ABC",
                   "LOCATION: MA",
                   "CATEGORY-OPERATOR: SINGLE-OP",
                   "CATEGORY-STATION: FIXED",
                   "CATEGORY-TRANSMITTER: ONE",
                   "CATEGORY-POWER: LOW",
                   "CLAIMED-SCORE: 4",
                   "CLUB: Yankee Radio Club",
                   "NAME: Jose Ruiz",
                   "EMAIL: k1abc@example.org",
                   "OPERATORS: K1ABC W1AW",
                   "SOAPBOX: Good conditions.",
                   "SOAPBOX: Rain in the evening.",
                   // One line in two literals. NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                   "SOAPBOX: Times of 2 QSOs logged in local time were converted to UTC "
                   "(UTC-05:00, UTC-04:00)",
                   "CREATED-BY: qvlox reporter " + std::string(kQvloxVersion),
                   "QSO: 14000 CW 2024-01-15 1700 K1ABC 599 MA W1AW 599 CT",
                   "QSO: 7000 RY 2024-07-15 1300 K1ABC 599 MA K3YY 599 PA",
                   "QSO: 21000 DG 2024-07-15 1400 K1ABC 599 MA VE2ZZ 599 QUEBEC",
                   "QSO: 50 DG 2024-07-15 1500 K1ABC 599 MA K4AA -10 FL",
                   "QSO: 28000 PH 2024-07-15 1600 K1ABC 599 MA N2XX 59 NY",
                   "END-OF-LOG:",
               });
}

// The Cabrillo files of a Field Day log, of a contest with an RST and a state, and of a club's
// log follow the Cabrillo 3.0 rules line by line.
TEST(ReporterCabrillo, EachLogFollowsTheCabrilloRules) {
  TestPlatform field_day;
  write_log(field_day, field_day_setup(), field_day_contacts());
  TestPlatform sprint;
  write_log(sprint, sprint_setup("NA SPRINT"), sprint_contacts());
  TestPlatform club;
  // This station's contacts are stored out of time order, 18:10 before 17:00. Together with the
  // peer's they have to be sorted before the time rule of the checker holds.
  write_log(club, field_day_setup(),
            {{"K1AB", "20 Mtr", "CW", "22 Jun 24", "18:10:00Z", "2A", "CT"},
             {"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "17:00:00Z", "3A", "CT"}});
  const fs::path tent2 = club.home / "peers" / "TENT2";
  fs::create_directories(tent2);
  // The peer's folder needs a setup file of its own beside its contacts, as a complete log of
  // another station.
  write_text(tent2 / kSetupFile, encode(field_day_setup()));
  // W1AW on 40 Mtr VOICE is in both stations' logs at the same time, with a different class in
  // each, while AA1A is in the peer's alone. The merged file has to follow the rules with such an
  // overlap in it.
  write_text(tent2 / kContactFile,
             log_bytes({{"W1AW", "40 Mtr", "VOICE", "22 Jun 24", "17:00:00Z", "1A", "CT"},
                        {"AA1A", "6 Mtr", "CW", "22 Jun 24", "17:30:00Z", "1D", "ME"}},
                       KeyOf::call_band_and_mode));
  // `tp` is a reference, so the platforms must outlive the table. It also lets a const Case hand
  // its platform on to run_reporter_job.
  struct Case {
    const char* name;
    TestPlatform& tp;
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {"Field Day",
       field_day,
       {"--class=3A", "--section=CT", "--category-station=portable"},
       kWrittenWithContactsLeftOut},
      {"RST and state",
       sprint,
       {"--sent=599 MA", "--category-operator=single-op", "--category-power=low"},
       0},
      {"a club's log", club, {"--class=3A", "--section=CT", "--peer", tent2.string()}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--cabrillo=-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome job = run_reporter_job(c.tp, args, {std::string(kEasternZone)});
    // The status is asserted before the rules are checked, because the text of a failed run would
    // only yield a list of faults that hides the real cause.
    ASSERT_EQ(job.status, c.status) << job.err;
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // faults that were found.
    EXPECT_EQ(cabrillo_faults(job.out), std::vector<std::string>{}) << job.out;
  }
}

// A call sign with a blank, as a correction once stored it, would be two fields of a QSO
// line: both exports name that contact and leave it out, and write the others.
TEST(ReporterExports, ACallSignWithABlankIsNamedAndLeftOut) {
  std::vector<Contact> contacts = sprint_contacts();
  contacts[1].call_sign = "AA1 ZZ";
  TestPlatform tp;
  write_log(tp, sprint_setup(), contacts);
  const std::string named =
      "reporter: contact 2 left out: its call sign \"AA1 ZZ\" holds a blank\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--cabrillo=-", "--sent=599 MA"},
        std::vector<std::string>{"--adif=-"}}) {
    SCOPED_TRACE(args.front());
    const Outcome job = run_reporter_job(tp, args);
    EXPECT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
    EXPECT_EQ(job.err.substr(0, named.size()), named) << job.err;
    EXPECT_NE(job.err.find("4 contacts written, 1 left out: 0 deleted, 1 unreadable"),
              std::string::npos)
        << job.err;
    EXPECT_EQ(job.out.find("AA1"), std::string::npos) << job.out;
    EXPECT_NE(job.out.find("W1AW"), std::string::npos) << job.out;
    if (args.front() == "--cabrillo=-") {
      EXPECT_EQ(cabrillo_faults(job.out), std::vector<std::string>{}) << job.out;
    }
  }
}

// The checker itself finds each fault it looks for.
TEST(ReporterCabrillo, TheRulesCheckerFindsEachFault) {
  const std::string head = "START-OF-LOG: 3.0\r\nCONTEST: ARRL-FD\r\nCALLSIGN: W1XYZ\r\n";
  const std::string end = "END-OF-LOG:\r\n";
  const std::string good = "QSO: 14000 CW 2024-06-22 1800 W1XYZ 3A CT K1AB 2A CT\r\n";
  // The frame with one good contact has no faults. In the loop below, whatever is found must
  // therefore come from the one line that was added.
  EXPECT_EQ(cabrillo_faults(head + good + end).size(), 0u);
  // The lines cover a contest name with blanks, an unknown category value, a negative score, a
  // class split into two items, a missing item, a contact at 17:58 after one at 18:00, a mode
  // Cabrillo does not use and a bad frequency field.
  for (const std::string& bad : {
           std::string("CONTEST: CQ WW CW\r\n"),
           std::string("CATEGORY-STATION: BANANA BOAT\r\n"),
           std::string("CLAIMED-SCORE: -5\r\n"),
           std::string("QSO: 14000 CW 2024-06-22 1800 W1XYZ 3A CT K1AB 2 A CT\r\n"),
           std::string("QSO: 14000 CW 2024-06-22 1800 W1XYZ 3A CT K1AB 2A\r\n"),
           std::string("QSO: 14000 CW 2024-06-22 1758 W1XYZ 3A CT K1AB 2A CT\r\n"),
           std::string("QSO: 14000 SSB 2024-06-22 1800 W1XYZ 3A CT K1AB 2A CT\r\n"),
           std::string("QSO: 4M CW 2024-06-22 1800 W1XYZ 3A CT K1AB 2A CT\r\n"),
       }) {
    // The bad line follows the good contact, which is what makes the 17:58 contact a step back in
    // time. On its own it would break no rule.
    EXPECT_NE(cabrillo_faults(head + good + bad + end).size(), 0u) << bad;
  }
}

// Contacts logged after the clock was set back go out in time order, the seconds counted; equal
// times keep their contact numbers' order.
TEST(ReporterCabrillo, ContactsAreInTimeOrderAfterTheClockWasSetBack) {
  TestPlatform tp;
  // Sorted by time these give W1AC at 17:58:00, W1AB and W1AD at 18:00:10, then W1AA at 18:00:40.
  // The last three all print as 1800, so the seconds decide an order that the file itself does not
  // show. The tie leaves contact 2 before contact 4.
  write_log(tp, field_day_setup(),
            {{"W1AA", "20 Mtr", "CW", "22 Jun 24", "18:00:40Z", "1A", "CT"},
             {"W1AB", "20 Mtr", "CW", "22 Jun 24", "18:00:10Z", "1A", "CT"},
             {"W1AC", "20 Mtr", "CW", "22 Jun 24", "17:58:00Z", "1A", "CT"},
             {"W1AD", "20 Mtr", "CW", "22 Jun 24", "18:00:10Z", "1A", "CT"}});
  const Outcome job = run_reporter_job(tp, {"--cabrillo=-", "--class=1A", "--section=CT"});
  ASSERT_EQ(job.status, 0) << job.err;
  std::string calls;
  for (const std::string& line : crlf_lines(job.out)) {
    // The station's own call is W1XYZ, so the last "W1A" on a QSO line is the start of the call
    // worked, and four characters hold the whole of it.
    if (line.starts_with("QSO:")) calls += line.substr(line.rfind("W1A"), 4) + " ";
  }
  EXPECT_EQ(calls, "W1AC W1AB W1AD W1AA ");
  EXPECT_EQ(cabrillo_faults(job.out), std::vector<std::string>{});
}

// A stored exchange item with blanks goes out as one word, an empty one as "-", so that every
// QSO line has its fields; standard error names each such contact. ADIF takes the same words.
TEST(ReporterExports, ExchangesWithBlanksOrNoneKeepTheFieldCount) {
  TestPlatform tp;
  // The three contacts are a class with a blank inside, an empty section, and an empty class
  // together with a section that has a blank. The last one needs two changes and must produce two
  // messages.
  write_log(tp, field_day_setup(),
            {{"W1AA", "20 Mtr", "CW", "22 Jun 24", "18:00:00Z", "2 A", "CT"},
             {"W1AB", "20 Mtr", "CW", "22 Jun 24", "18:01:00Z", "1A", ""},
             {"W1AC", "20 Mtr", "CW", "22 Jun 24", "18:02:00Z", "", "E MA"}});
  const Outcome job = run_reporter_job(tp, {"--cabrillo=-", "--class=1A", "--section=CT"});
  ASSERT_EQ(job.status, 0) << job.err;
  // The text is cut at the first QSO line, since the header has no part in this. Each contact
  // keeps two received items, so class and section stay in their places.
  expect_lines(job.out.substr(job.out.find("QSO:")),
               {"QSO: 14000 CW 2024-06-22 1800 W1XYZ 1A CT W1AA 2A CT",
                "QSO: 14000 CW 2024-06-22 1801 W1XYZ 1A CT W1AB 1A -",
                "QSO: 14000 CW 2024-06-22 1802 W1XYZ 1A CT W1AC - EMA", "END-OF-LOG:"});
  // Changing an item leaves nobody out, so the run ends with status 0 and the count says so. The
  // class is named before the section when a contact has both.
  EXPECT_EQ(job.err,
            "reporter: contact 1: CLASS \"2 A\" written as \"2A\"\n"
            "reporter: contact 2: no SECTION stored, written as \"-\"\n"
            "reporter: contact 3: no CLASS stored, written as \"-\"\n"
            "reporter: contact 3: SECTION \"E MA\" written as \"EMA\"\n"
            "reporter: 3 contacts written, none left out\n");
  EXPECT_EQ(cabrillo_faults(job.out), std::vector<std::string>{});

  const Outcome adif = run_reporter_job(tp, {"--adif=-"});
  ASSERT_EQ(adif.status, 0) << adif.err;
  // The lengths are those of the words as written, not as stored: "2A CT" is 5 characters and "2A"
  // is 2. Taking the length from the stored "2 A" would make a reader run past the end of the
  // value.
  EXPECT_NE(adif.out.find("<SRX_STRING:5>2A CT <CONTEST_ID:14>ARRL-FIELD-DAY <CLASS:2>2A "),
            std::string::npos)
      << adif.out;
  EXPECT_NE(adif.out.find("<ARRL_SECT:3>EMA "), std::string::npos) << adif.out;
  EXPECT_NE(adif.err.find("reporter: contact 1: CLASS \"2 A\" written as \"2A\"\n"),
            std::string::npos)
      << adif.err;
}

// CONTEST: is the contest name with hyphens for blanks when Cabrillo takes that; otherwise
// --contest is needed. A contest other than Field Day needs the exchange sent, with as many
// items as the log's exchange.
TEST(ReporterCabrillo, TheContestNameAndTheExchangeSentAreChecked) {
  // Each case varies the contest name of the setup and the options. The log has two exchange
  // items, RST and STATE, which is what the number of items in --sent is held against.
  struct Case {
    const char* name;
    std::string contest_name;
    std::vector<std::string> args;
    int status;
    std::string expected;  // a line of the file, or the start of the message
  };
  // The first name is in lower case and has two blanks in a row, and it becomes CQ-WW-CW: a run of
  // blanks gives one hyphen. The slash of NA SPRINT/CW is not replaced, so that name is refused
  // unless --contest stands in for it.
  const std::vector<Case> cases = {
      {"blanks become hyphens", "cq ww  cw", {"--sent=59 14"}, 0, "CONTEST: CQ-WW-CW"},
      {"--contest is taken as given",
       "CQ WW CW",
       {"--sent=59 14", "--contest=cq-ww-rtty"},
       0,
       "CONTEST: CQ-WW-RTTY"},
      {"a name Cabrillo does not take",
       "NA SPRINT/CW",
       {"--sent=599 MA"},
       2,
       "reporter: the contest name \"NA SPRINT/CW\" is no Cabrillo CONTEST name (letters, "
       "digits and hyphens): give --contest"},
      {"a name Cabrillo does not take, --contest given",
       "NA SPRINT/CW",
       {"--sent=599 MA", "--contest=NA-SPRINT-CW"},
       0,
       "CONTEST: NA-SPRINT-CW"},
      {"no exchange sent",
       "CQ WW CW",
       {},
       2,
       "reporter: a log of a contest other than Field Day needs the exchange sent: give --sent "
       "with two items (RST and STATE)"},
      {"too few items sent",
       "CQ WW CW",
       {"--sent=59"},
       2,
       "reporter: --sent \"59\" does not match the log's exchange: give two items"},
      {"a contest option with a blank",
       "CQ WW CW",
       {"--sent=59 14", "--contest", "arrl fd"},
       2,
       "reporter: bad value \"arrl fd\" for --contest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform tp;
    write_log(tp, sprint_setup(c.contest_name), sprint_contacts());
    std::vector<std::string> args = {"--cabrillo=-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome job = run_reporter_job(tp, args);
    EXPECT_EQ(job.status, c.status) << job.err;
    // A success is judged by a whole line of the file. A refusal is judged by the start of its
    // message and by an empty standard output, so that a script does not pick up half a file.
    if (c.status == 0) {
      const std::vector<std::string> lines = crlf_lines(job.out);
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end()) << job.out;
      EXPECT_EQ(cabrillo_faults(job.out), std::vector<std::string>{});
    } else {
      EXPECT_EQ(job.err.rfind(c.expected, 0), 0u) << job.err;
      EXPECT_EQ(job.out, "");
    }
  }
}

// At a Field Day an extra mode named as a voice mode is a phone contact: PH on its QSO line,
// and phone points in the claimed score (bonus 300 + multiplier 2 x (phone 1 + CW 2)).
TEST(ReporterCabrillo, FieldDayVoiceExtraModesArePhoneContacts) {
  TestPlatform tp;
  // SSB is not one of the log's own mode names, so the contact is stored with an extra mode.
  // Counted as an extra mode of 2 points it would bring the score to 308, while the phone point
  // gives 306.
  write_log(tp, field_day_setup(),
            {{"W1AA", "20 Mtr", "SSB", "22 Jun 24", "18:00:00Z", "1A", "CT"},
             {"W1AB", "40 Mtr", "CW", "22 Jun 24", "18:01:00Z", "1A", "CT"}});
  const Outcome job = run_reporter_job(tp, {"--cabrillo=-", "--class=1A", "--section=CT"});
  ASSERT_EQ(job.status, 0) << job.err;
  const std::vector<std::string> lines = crlf_lines(job.out);
  // Whole lines are compared, so a score with a further digit, which a search in the text would
  // accept, does not match.
  const auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("QSO: 14000 PH 2024-06-22 1800 W1XYZ 1A CT W1AA 1A CT")) << job.out;
  EXPECT_TRUE(has("CLAIMED-SCORE: 306")) << job.out;
}

TEST(ReporterCabrillo, LocalTimesFollowTheZoneOrTheGivenOffset) {
  // Each case gives one pair of local times and what they become in UTC. The soapbox text lists
  // the offsets that were applied: two where the zone has summer time, one where the offset is
  // fixed.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string zone;
    std::string winter;  // the QSO line's date and time of W1AW, 12:00 local on 15 Jan
    std::string summer;  // of N2XX, 12:00 local on 15 Jul
    std::string soapbox;
  };
  // An offset of UTC-05:00 is taken away from local time: 12:00 becomes 17:00 in January and, at
  // UTC-04:00, 16:00 in July. A TZ string counts hours west of Greenwich, so CET-1 lies one hour
  // east and 12:00 becomes 11:00. At -12:00 noon becomes midnight of the next day.
  const std::vector<Case> cases = {
      {"the machine's zone, summer time by date",
       {},
       std::string(kEasternZone),
       "2024-01-15 1700",
       "2024-07-15 1600",
       "(UTC-05:00, UTC-04:00)"},
      {"a zone east of UTC",
       {},
       "TZ=CET-1CEST,M3.5.0,M10.5.0/3",
       "2024-01-15 1100",
       "2024-07-15 1000",
       "(UTC+01:00, UTC+02:00)"},
      {"an offset beats the zone",
       {"--utc-offset=+05:30"},
       std::string(kEasternZone),
       "2024-01-15 0630",
       "2024-07-15 0630",
       "(UTC+05:30)"},
      {"an offset that moves the date",
       {"--utc-offset", "-12:00"},
       "TZ=UTC0",
       "2024-01-16 0000",
       "2024-07-16 0000",
       "(UTC-12:00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform tp;
    write_log(tp, sprint_setup(), sprint_contacts());
    std::vector<std::string> args = {"--cabrillo=-", "--sent=599 MA"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The zone goes into the environment of this run alone, so the cases do not affect each other.
    const Outcome job = run_reporter_job(tp, args, {c.zone});
    ASSERT_EQ(job.status, 0) << job.err;
    const std::vector<std::string> lines = crlf_lines(job.out);
    const auto has = [&lines](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The winter and the summer contact are looked up separately, because a program that used one
    // offset for the whole log would get one of them right.
    EXPECT_TRUE(has("QSO: 14000 CW " + c.winter + " K1ABC 599 MA W1AW 599 CT")) << job.out;
    EXPECT_TRUE(has("QSO: 28000 PH " + c.summer + " K1ABC 599 MA N2XX 59 NY")) << job.out;
    // Contacts stamped Z or U stay as they are.
    EXPECT_TRUE(has("QSO: 7000 RY 2024-07-15 1300 K1ABC 599 MA K3YY 599 PA")) << job.out;
    EXPECT_TRUE(
        has("SOAPBOX: Times of 2 QSOs logged in local time were converted to UTC " + c.soapbox))
        << job.out;
  }
}

// Local times of the hour that the change back to winter time repeats (01:00 to 02:00 in New
// York on 1 November 2026): the station's contacts before and after place each in its pass,
// so the file keeps the order they were logged in; one they cannot place is named and left out.
TEST(ReporterCabrillo, LocalTimesOfTheRepeatedHourTakeThePassTheirOrderGives) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> contacts;  // call, time stored
    std::vector<std::string> written;                           // "CALL HHMM" in the file's order
    std::string err;
  };
  const std::vector<Case> cases = {
      {"both passes logged one after the other",
       {{"W1AA", "00:50:00L"},
        {"W1AB", "01:20:00L"},
        {"W1AC", "01:50:00L"},
        {"W1AD", "01:10:00L"},
        {"W1AE", "01:40:00L"},
        {"W1AF", "02:10:00L"}},
       {"W1AA 0450", "W1AB 0520", "W1AC 0550", "W1AD 0610", "W1AE 0640", "W1AF 0710"},
       "reporter: 6 contacts written, none left out\n"},
      {"the contact after it leaves the earlier pass",
       {{"W1AA", "01:30:00L"}, {"W1AB", "05:45:00Z"}},
       {"W1AA 0530", "W1AB 0545"},
       "reporter: 2 contacts written, none left out\n"},
      {"the contact before it leaves the later pass",
       {{"W1AA", "06:05:00Z"}, {"W1AB", "01:20:00L"}},
       {"W1AA 0605", "W1AB 0620"},
       "reporter: 2 contacts written, none left out\n"},
      {"nothing tells",
       {{"W1AA", "00:50:00L"}, {"W1AB", "01:30:00L"}, {"W1AC", "02:10:00L"}},
       {"W1AA 0450", "W1AC 0710"},
       "reporter: contact 2 left out: its local time 01:30:00 on 2026-11-01 comes twice as the "
       "clocks go back, and the contacts logged around it do not tell which: give --utc-offset\n"
       "reporter: 2 contacts written, 1 left out: 0 deleted, 1 unreadable, 0 on a band or mode "
       "Cabrillo has no name for\n"},
  };
  SetupRecord setup = sprint_setup();
  setup.year = "2026";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform tp;
    std::vector<Contact> contacts;
    contacts.reserve(c.contacts.size());
    for (const auto& [call, time] : c.contacts) {
      contacts.push_back({call, "20 Mtr", "CW", "01 Nov 26", time, "599", "CT"});
    }
    write_log(tp, setup, contacts);
    const Outcome job =
        run_reporter_job(tp, {"--cabrillo=-", "--sent=599 MA"}, {"TZ=America/New_York"});
    EXPECT_EQ(job.status, c.written.size() == c.contacts.size() ? 0 : kWrittenWithContactsLeftOut);
    EXPECT_EQ(job.err, c.err) << job.err;
    std::vector<std::string> written;
    for (const std::string& line : crlf_lines(job.out)) {
      std::istringstream fields(line);
      std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
      if (words.size() == 11 && words[0] == "QSO:") written.push_back(words[8] + " " + words[4]);
    }
    EXPECT_EQ(written, c.written) << job.out;
  }
}

TEST(ReporterCabrillo, ClaimedScoreOfCqContestsOnlyWhenGiven) {
  TestPlatform tp;
  write_log(tp, sprint_setup("CQ WW DX"), sprint_contacts());
  // The contest name is one for which the reporter does not compute a score. The header line is
  // then absent altogether, instead of claiming the log's own figure or zero.
  const Outcome computed = run_reporter_job(tp, {"--cabrillo=-", "--sent=59 14"});
  EXPECT_EQ(computed.status, 0) << computed.err;
  EXPECT_NE(computed.out.find("CONTEST: CQ-WW-DX\r\n"), std::string::npos) << computed.out;
  EXPECT_EQ(computed.out.find("CLAIMED-SCORE"), std::string::npos) << computed.out;

  const Outcome given =
      run_reporter_job(tp, {"--cabrillo=-", "--sent=59 14", "--claimed-score=12345"});
  // The line break in front ties the match to the start of a line, and the one behind it to the
  // end of the number.
  EXPECT_NE(given.out.find("\r\nCLAIMED-SCORE: 12345\r\n"), std::string::npos) << given.out;
}

TEST(ReporterCabrillo, TheCenturyComesFromTheSetupYear) {
  TestPlatform tp;
  SetupRecord setup = sprint_setup();
  // The stored dates have two digits for the year. With a setup year of 1999, 99 is read as 1999
  // and 00 as 2000. Putting the setup's century before each would turn the second contact into one
  // of 1900 and sort it first.
  setup.year = "1999";
  write_log(tp, setup,
            {{"W1AW", "20 Mtr", "CW", "31 Dec 99", "23:59:00Z", "599", "CT"},
             {"W1AW", "40 Mtr", "CW", "01 Jan 00", "00:01:00Z", "599", "CT"}});
  const Outcome job = run_reporter_job(tp, {"--cabrillo=-", "--sent=599 MA"});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_NE(job.out.find("QSO: 14000 CW 1999-12-31 2359 K1ABC 599 MA W1AW 599 CT\r\n"),
            std::string::npos)
      << job.out;
  EXPECT_NE(job.out.find("QSO: 7000 CW 2000-01-01 0001 K1ABC 599 MA W1AW 599 CT\r\n"),
            std::string::npos)
      << job.out;
}

// The score log shows after a few contacts in two modes, and the score the Cabrillo file of
// the same drive claims.
TEST(ReporterCabrillo, ClaimedScoreIsTheScoreTheLogShows) {
  // The log program is driven by a script to make a real log, and the reporter then reads the same
  // files. The score on the screen and the score in the file come from two programs and have to
  // agree.
  LogRun run;
  run.new_log("sprint");
  run.term.wait(10ms).press("F1").type("p");
  run.term.type("b").line("2");   // VOICE 2 points
  run.term.type("c").line("3");   // CW 3 points
  run.term.type("j").line("2");   // multiplier 2
  run.term.type("a").line("10");  // bonus 10
  // The digit after "m" chooses the mode of the contacts that follow. Here it is VOICE for w1aw,
  // and the later "2" is CW for k2aa and k3bb, which gives the one VOICE and two CW contacts of
  // the sum below.
  run.term.type("k").type("m").type("1").press("Space");
  run.contact_after_idle("w1aw", "");
  run.term.wait(10ms).press("F1").type("m").type("2").press("Space");
  run.contact_after_idle("k2aa", "");
  run.contact_after_idle("k3bb", "");
  std::string shown;
  // These calls only build the script, which starts with run.run(). The score has to be read by a
  // step of the script, after the last contact and while the screen still shows it.
  run.term.wait(10ms).then([&] { shown = run.shown(14, 66, 12); });
  run.run();
  // 10 + 2 x (2 + 2 x 3)
  EXPECT_EQ(shown, "    26      ");

  // This platform has no log of its own. The --drive option makes drive A: the folder that the log
  // program used as its drive C:, so nothing is copied and no other log can be read by mistake.
  TestPlatform reporter;
  const Outcome job = run_reporter_job(reporter, {"--cabrillo=-", "--sent=599", "--drive",
                                                  "A=" + run.tp.drive_folder('C').string()});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_NE(job.out.find("\r\nCLAIMED-SCORE: 26\r\n"), std::string::npos) << job.out;
  EXPECT_EQ(job.err, "reporter: 3 contacts written, none left out\n");
}

// A contact whose date or time cannot be read is left out and named, and the rest of the log
// is written, to a file as to standard output: the run says so with its exit status.
TEST(ReporterExports, AnUnreadableDateOrTimeIsLeftOutAndTheRestWritten) {
  struct Case {
    std::string date;
    std::string time;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"32 Jun 24", "12:00:00Z", "the date \"32 Jun 24\" cannot be read"},
      {"29 Feb 23", "12:00:00Z", "the date \"29 Feb 23\" cannot be read"},
      {"15 JUN 24", "12:00:00Z", "the date \"15 JUN 24\" cannot be read"},
      {"15 Jun 2x", "12:00:00Z", "the date \"15 Jun 2x\" cannot be read"},
      {"15 Jun 24", "24:00:00Z", "the time \"24:00:00Z\" cannot be read"},
      {"15 Jun 24", "12:60:00Z", "the time \"12:60:00Z\" cannot be read"},
      {"15 Jun 24", "12:00:00X", "the time \"12:00:00X\" cannot be read"},
      {"15 Jun 24", "12:00", "the time \"12:00    \" cannot be read"},  // corrected by hand
  };
  for (const Case& c : cases) {
    for (const char* format : {"--cabrillo", "--adif"}) {
      SCOPED_TRACE(c.date + " " + c.time + " " + format);
      TestPlatform tp;
      std::vector<Contact> contacts = sprint_contacts();
      contacts[1].date = c.date;
      contacts[1].time = c.time;
      write_log(tp, sprint_setup(), contacts);
      const fs::path file = tp.home / "log.txt";
      write_text(file, "the old file");

      for (const std::string& output : {file.string(), std::string("-")}) {
        std::vector<std::string> args = {format, output};
        if (format == std::string("--cabrillo")) args.push_back("--sent=599 MA");
        const Outcome job = run_reporter_job(tp, args);
        EXPECT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
        EXPECT_EQ(job.err.substr(0, job.err.find('\n') + 1),
                  "reporter: contact 2 left out: " + c.message + "\n");
        EXPECT_NE(job.err.find(" contacts written, 1 left out: 0 deleted, 1 unreadable, "),
                  std::string::npos)
            << job.err;
        const std::string written = output == "-" ? job.out : file_text(file);
        for (const char* call : {"W1AW", "K3YY", "VE2ZZ", "K4AA"}) {
          EXPECT_NE(written.find(call), std::string::npos) << call << " is lost";
        }
        EXPECT_EQ(written.find("N2XX"), std::string::npos);
      }
    }
  }
}

// A time stored without a zone letter, as a correction typed as its prompt shows it leaves
// it, takes the zone most of its station's other contacts carry; between zones carried as
// often, that of the nearest contact before it. Standard error names the contact and the
// zone taken. With no other zone to take, the contact is left out as unreadable.
TEST(ReporterExports, ATimeWithoutAZoneTakesTheZoneOfTheLogsOtherContacts) {
  struct Case {
    const char* name;
    std::vector<std::string> zones;  // of each contact; "-" the one stored without a zone
    std::string taken;               // the zone it takes; empty: it is left out
    std::string time_on;             // its TIME_ON in the file
  };
  // In the first case L is there twice and Z once, so L wins although Z is next to the contact. In
  // the third, Z and L are there twice each and L is one contact away against two for Z, while U
  // is as near but rarer. In the fourth, both zones are one contact away and the earlier is taken.
  const std::vector<Case> cases = {
      {"the most common zone, not the nearest", {"L", "L", "Z", "-"}, "L", "091000"},
      {"the most common zone, lower case", {"z", "L", "-", "z"}, "Z", "051000"},
      {"zones as common: the nearest", {"Z", "U", "-", "L", "L", "Z"}, "L", "091000"},
      {"zones as common and as near: the earlier", {"U", "-", "L"}, "U", "051000"},
      {"no other contact", {"-"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Contact> contacts;
    std::string number;  // of the contact without a zone
    // Contact numbers start at 1, while `i` starts at 0. The other contacts carry `i` as the last
    // digit of their seconds, which works for up to ten contacts in a case.
    for (std::size_t i = 0; i < c.zones.size(); ++i) {
      if (c.zones[i] == "-") {
        contacts.push_back({"K9ZZ", "40 Mtr", "CW", "15 Jul 24", "05:10:00", "599", "IL"});
        number = std::to_string(i + 1);
      } else {
        contacts.push_back({"W" + std::to_string(i + 1) + "AA", "20 Mtr", "CW", "15 Jul 24",
                            "01:00:0" + std::to_string(i) + c.zones[i], "599", "CT"});
      }
    }
    TestPlatform tp;
    write_log(tp, sprint_setup(), contacts);
    // The fixed offset tells the zones apart in the output: 05:10:00 taken as L becomes 09:10:00
    // UTC, and taken as Z or U it stays 05:10:00.
    const Outcome job = run_reporter_job(tp, {"--adif=-", "--utc-offset=-04:00"});
    // An empty `taken` means no zone could be found. The contact is then named, counted as
    // unreadable and missing from the file, so the checks on its fields do not apply.
    if (c.taken.empty()) {
      EXPECT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
      EXPECT_EQ(job.err.substr(0, job.err.find('\n') + 1),
                "reporter: contact " + number +
                    " left out: the time \"05:10:00\" has no zone letter, and no other "
                    "contact of its station has one to take\n");
      EXPECT_EQ(job.out.find("K9ZZ"), std::string::npos);
      continue;
    }
    EXPECT_EQ(job.status, 0) << job.err;
    // The message shows the zone letter in capitals even in the case where the log has it in lower
    // case.
    EXPECT_EQ(job.err.substr(0, job.err.find('\n') + 1),
              "reporter: contact " + number +
                  ": the time \"05:10:00\" has no zone letter; taken as " + c.taken +
                  ", as its station's other contacts are stamped\n");
    // Call, date and time are matched as one piece, which ties the time to this contact and not to
    // another one in the file.
    EXPECT_NE(job.out.find("<CALL:4>K9ZZ <QSO_DATE:8>20240715 <TIME_ON:6>" + c.time_on + " "),
              std::string::npos)
        << job.out;
  }
}

TEST(ReporterExports, ADriveWithoutALogOrAFolderThatIsNotThereIsAnError) {
  TestPlatform empty;
  const Outcome no_log = run_reporter_job(empty, {"--adif", (empty.home / "x.adi").string()});
  EXPECT_EQ(no_log.status, 1);
  EXPECT_EQ(no_log.err, "reporter: drive A: holds no saved log; nothing was written\n");
  // The log is looked for before the output is made, so a drive without one leaves no empty .adi
  // file.
  EXPECT_FALSE(fs::exists(empty.home / "x.adi"));

  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  // The reporter does not make a missing output folder. The message names the full path, so a
  // mistyped folder can be recognised.
  const Outcome no_folder = run_reporter_job(tp, {"--adif", (tp.home / "none" / "x.adi").string()});
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_NE(no_folder.err.find("cannot write " + (tp.home / "none" / "x.adi").string()),
            std::string::npos)
      << no_folder.err;
}

TEST(ReporterExports, AFileIsReplacedWholeAndKeepsItsPermissions) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  const fs::path file = tp.home / "log.adi";
  // The old file is far longer than the export and filled with a character the export does not
  // contain. If the new text were written over the old one without cutting it, the rest of the old
  // text would still be there.
  write_text(file, std::string(100000, '~'));
  // The mode, read and write for the owner and read for the group, is unlike what a new file or a
  // private temporary file usually gets. It can only come from the file that was replaced.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const Outcome job = run_reporter_job(tp, {"--adif=" + file.string()});
  EXPECT_EQ(job.status, 0) << job.err;
  const std::string text = file_text(file);
  EXPECT_EQ(text.find('~'), std::string::npos);
  EXPECT_NE(text.find("<EOH>"), std::string::npos);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A new file gets the mode any new file gets.
  const fs::path fresh = tp.home / "new.adi";
  ASSERT_EQ(run_reporter_job(tp, {"--adif=" + fresh.string()}).status, 0);
  // A temporary file is usually private to its owner, so renaming one into place without setting
  // its mode would fail here. The check relies on a umask that leaves reading open to others, as
  // the common 022 does.
  EXPECT_NE(fs::status(fresh).permissions() & fs::perms::others_read, fs::perms::none);
}

// An output that is there and is not a regular file is written as it is, never renamed over:
// here a character device like the machine's null device, made in the test folder.
TEST(ReporterExports, ADeviceIsWrittenThroughNeverReplaced) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  const fs::path device = tp.home / "null";
  const int made = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3));
  const int cause = errno;
  // Root (as CI runs) must be able to make one: only another user skips.
  if (made != 0 && cause == EPERM && ::geteuid() != 0) {
    GTEST_SKIP() << "making a character device needs root (CAP_MKNOD): " << std::strerror(cause);
  }
  ASSERT_EQ(made, 0) << std::strerror(cause);
  const Outcome to_device = run_reporter_job(tp, {"--cabrillo", device.string(), "--sent=599 MA"});
  EXPECT_EQ(to_device.status, 0) << to_device.err;
  EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
}

// A FIFO or a symbolic link is written through as a device is; a link is followed to its
// target, which is written and keeps its mode.
TEST(ReporterExports, FifosAndLinksAreWrittenThroughNeverReplaced) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());

  // A FIFO with a reader waiting: the reader gets the whole file, which the pipe holds until
  // it is read.
  const fs::path fifo = tp.home / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const Outcome to_fifo = run_reporter_job(tp, {"--adif", fifo.string()});
  std::string read_back;
  char buffer[4096];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
    read_back.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reader);
  EXPECT_EQ(to_fifo.status, 0) << to_fifo.err;
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_NE(read_back.find("<CALL:4>W1AW"), std::string::npos) << read_back;
  // Without a reader the export fails at once and leaves the FIFO as it is.
  const Outcome no_reader = run_reporter_job(tp, {"--adif", fifo.string()});
  EXPECT_EQ(no_reader.status, 1);
  EXPECT_NE(no_reader.err.find("cannot write " + fifo.string()), std::string::npos)
      << no_reader.err;
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

  // A link to a regular file in another folder, and a link to a file not made yet.
  fs::create_directories(tp.home / "logs");
  const fs::path target = tp.home / "logs" / "k1abc.adi";
  write_text(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = tp.home / "latest.adi";
  fs::create_symlink("logs/k1abc.adi", link);
  const fs::path dangling = tp.home / "next.adi";
  fs::create_symlink(tp.home / "logs" / "k1abc-2.adi", dangling);
  for (const fs::path& output : {link, dangling}) {
    const Outcome job = run_reporter_job(tp, {"--adif", output.string()});
    EXPECT_EQ(job.status, 0) << job.err;
    EXPECT_TRUE(fs::is_symlink(output)) << output;
    EXPECT_NE(file_text(output).find("<EOH>"), std::string::npos) << output;
  }
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(tp.home / "logs")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"k1abc-2.adi", "k1abc.adi"}));
}

// A killed run leaves its hidden temporary file; the next run of the same output removes those
// whose writer is gone and leaves a live writer's alone.
TEST(ReporterExports, StaleTemporaryFilesOfTheOutputAreRemoved) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  const fs::path file = tp.home / "log.adi";
  // A temporary file is recognised by its name: a dot, the name of the output, ".qvlox-" and six
  // characters. The third file begins in the same way but lacks that ending, so it belongs to
  // someone else and must stay.
  const fs::path stale = tp.home / ".log.adi.qvlox-a1B2c3";
  const fs::path live = tp.home / ".log.adi.qvlox-LiVe00";
  const fs::path other = tp.home / ".log.adi.backup";
  for (const fs::path& path : {stale, live, other}) write_text(path, std::string(1000, 'x'));
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The exclusive lock is what marks a temporary file as still in use. flock belongs to the opened
  // file and not to the process, so it holds off another open of the same file wherever that comes
  // from. It has to last until the job is done, which is why the descriptor is closed only
  // afterwards.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const Outcome job = run_reporter_job(tp, {"--adif", file.string()});
  ::close(held);
  EXPECT_EQ(job.status, 0) << job.err;
  // Nobody holds a lock on this one, so its writer counts as gone and the file is removed.
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_NE(file_text(file).find("<EOH>"), std::string::npos);
}

// A setup or a last record that is damaged: the message shows every byte, a setup year that
// cannot be read leaves each contact the year of its own date, and a record cut short is
// counted as one that cannot be read. SOURCE_DATE_EPOCH outside 1970 to 9999 is refused. The
// summary says "1 repeat" in the singular.
TEST(ReporterExports, DamagedFilesAndSettingsAreReportedWhole) {
  TestPlatform damaged;
  SetupRecord setup = sprint_setup();
  setup.year = std::string(
      "20\0"
      "4",
      4);
  write_log(damaged, setup, sprint_contacts());
  const std::string year_line =
      "reporter: the year \"20\\x004\" of the setup cannot be read; each contact is dated by "
      "its own date's year\n";
  const Outcome year = run_reporter_job(damaged, {"--adif=-"});
  EXPECT_EQ(year.status, 0) << year.err;
  EXPECT_EQ(year.err, year_line + "reporter: 5 contacts written, none left out\n");
  EXPECT_NE(year.out.find("<QSO_DATE:8>20240115"), std::string::npos) << year.out;
  EXPECT_NE(year.out.find("<QSO_DATE:8>20240715"), std::string::npos) << year.out;
  const Outcome summary = run_reporter_job(damaged, {"--summary=-"});
  EXPECT_EQ(summary.status, 0) << summary.err;
  EXPECT_EQ(summary.err, year_line);

  TestPlatform torn;
  write_log(torn, sprint_setup(), {});
  torn.write_file('A', kContactFile,
                  log_bytes(sprint_contacts(), KeyOf::call_band_and_mode)
                      .substr(0, 2 * kContactRecordLength + 40));
  const Outcome cut = run_reporter_job(torn, {"--adif=-"});
  EXPECT_EQ(cut.status, kWrittenWithContactsLeftOut) << cut.err;
  EXPECT_EQ(cut.err,
            "reporter: record 3 of drive A: is a torn last record of 40 bytes (its end was never "
            "written) and is left out\n"
            "reporter: 2 contacts written, 1 left out: 0 deleted, 1 unreadable, 0 on a band or "
            "mode ADIF has no name for\n");

  struct Case {
    std::string epoch;
    int status;
    std::string expected;
  };
  // The log cut short is written without its last record.
  const int written = kWrittenWithContactsLeftOut;
  for (const Case& c : {Case{"253402300799", written, "<CREATED_TIMESTAMP:15>99991231 235959 "},
                        Case{"0", written, "<CREATED_TIMESTAMP:15>19700101 000000 "},
                        Case{"253402300800", 2,
                             "reporter: SOURCE_DATE_EPOCH \"253402300800\" is "
                             "not a time from 1970 to 9999"},
                        Case{"-1", 2, "reporter: SOURCE_DATE_EPOCH \"-1\" is not a time"},
                        Case{"1e9", 2, "reporter: SOURCE_DATE_EPOCH \"1e9\" is not a time"}}) {
    SCOPED_TRACE(c.epoch);
    const Outcome job = run_reporter_job(torn, {"--adif=-"}, {"SOURCE_DATE_EPOCH=" + c.epoch});
    EXPECT_EQ(job.status, c.status) << job.err;
    EXPECT_NE((c.status == written ? job.out : job.err).find(c.expected), std::string::npos)
        << job.out << job.err;
  }

  reporter::ExportLog log;
  log.repeats = 1;
  reporter::ExportFile file;
  file.written = 1;
  EXPECT_EQ(reporter::export_summary(log, file, "ADIF"),
            "1 contact written, 1 left out: 0 deleted, 0 unreadable, 0 on a band or mode ADIF has "
            "no name for, 1 repeat of a key");
}

// The fields of an .adi file, read by their lengths: the header's and each record's, in order.
struct AdifFile {
  // Fields are kept as pairs in the order of the file, not in a map, so the tests can compare the
  // order and would notice a field written twice.
  AdifRecord header;
  std::vector<AdifRecord> records;
  // Stays empty when the text was read to its end. The tests check it first, because the records
  // read before an error can look complete.
  std::string error;  // what could not be read
};

// Goes from tag to tag, collects fields and stores them as a header at EOH or as a record at EOR.
// Values are taken by their stated length, so a wrong length throws the reading off and shows up
// as an error or as a difference. Tag names have to be in capitals here.
AdifFile read_adif(const std::string& text) {
  AdifFile file;
  AdifRecord fields;
  // In ADIF a file that starts with "<" has no header, so its first fields already belong to a
  // record.
  bool in_header = text.empty() || text[0] != '<';
  std::size_t at = text.find('<');
  while (at != std::string::npos) {
    const std::size_t close = text.find('>', at);
    if (close == std::string::npos) {
      file.error = "an unclosed tag";
      break;
    }
    const std::string tag = text.substr(at + 1, close - at - 1);
    std::size_t next = close + 1;
    // Fields end up in the header only at an EOH that is read while the header is still open. Any
    // other end tag adds a record and fills it. The new record is created in that branch alone, so
    // an EOH does not leave an empty one behind.
    if (tag == "EOH" || tag == "EOR") {
      (tag == "EOH" && in_header ? file.header : file.records.emplace_back()) = fields;
      fields.clear();
      // After the header has ended, it cannot be opened again, and a second EOH would add a
      // record. The comparison of the number of records would then fail.
      in_header = in_header && tag != "EOH";
    } else {
      const std::size_t colon = tag.find(':');
      if (colon == std::string::npos) {
        file.error = "a tag without a length: " + tag;
        break;
      }
      // std::stoul stops at the first character that is no digit, so a type letter after a second
      // colon would be ignored. It throws if no number follows the colon, which fails the test.
      const std::size_t length = std::stoul(tag.substr(colon + 1));
      fields.emplace_back(tag.substr(0, colon), text.substr(close + 1, length));
      // The search goes on behind the value, so a "<" inside it is not taken for a tag. In
      // "<CALL:4>K9ZZ " the ">" is at 7, the value takes 8 to 11 and the search continues at 12.
      next = close + 1 + length;
    }
    at = text.find('<', next);
  }
  // Fields still held at the end had no EOR to close them, so the last record was cut short.
  if (!fields.empty()) file.error = "fields after the last <EOR>";
  return file;
}

TEST(ReporterAdif, FieldDayFieldByField) {
  TestPlatform tp;
  write_log(tp, field_day_setup(), field_day_contacts());
  const fs::path file = tp.home / "w1xyz.adi";
  const Outcome job = run_reporter_job(tp, {"--adif", file.string()},
                                       {std::string(kEasternZone), "SOURCE_DATE_EPOCH=1719100800"});
  EXPECT_EQ(job.status, kWrittenWithContactsLeftOut) << job.err;
  EXPECT_EQ(job.err,
            "reporter: contact 9 left out: its call sign holds control bytes\n"
            "reporter: contact 7 left out: ADIF has no band \"3 Mtr\"\n"
            "reporter: contact 10 left out: ADIF has no mode \"XYZ\"\n"
            "reporter: 7 contacts written, 4 left out: 1 deleted, 1 unreadable, 2 on a band or "
            "mode ADIF has no name for\n");
  const std::string text = file_text(file);
  EXPECT_NE(text[0], '<');  // header text first, so readers see a header
  // Text that file(1) and mail filters take for text, not for audio ("MPEG ADIF").
  const CommandResult type = run_command("file -b --mime-type " + shell_quoted(file.string()));
  EXPECT_EQ(type.out, "text/plain\n");
  const AdifFile adif = read_adif(text);
  EXPECT_EQ(adif.error, "");
  const AdifRecord header = {{"ADIF_VER", "3.1.4"},
                             {"PROGRAMID", "qvlox"},
                             {"PROGRAMVERSION", std::string(kQvloxVersion)},
                             {"CREATED_TIMESTAMP", "20240623 000000"}};
  EXPECT_EQ(adif.header, header);
  const std::vector<AdifRecord> expected = field_day_adif_records();
  ASSERT_EQ(adif.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(adif.records[i], expected[i]) << "record " << i + 1;
  }
}

TEST(ReporterAdif, OtherContestsTheirRstVoiceModeAndTextOutsideAscii) {
  TestPlatform tp;
  write_log(tp, sprint_setup(), sprint_contacts());
  // With an offset of zero the two contacts in local time keep their 12:00:00. The voice mode
  // given here turns the VOICE contact into FM, with no submode.
  const Outcome job = run_reporter_job(tp, {"--adif=-", "--voice-mode=fm", "--utc-offset=+00:00"});
  EXPECT_EQ(job.status, 0) << job.err;
  EXPECT_EQ(job.err, "reporter: 5 contacts written, none left out\n");
  const AdifFile adif = read_adif(job.out);
  EXPECT_EQ(adif.error, "");
  // Here N2XX stands second, while the Cabrillo test with the eastern zone has it last. Its 12:00
  // is now also 12:00 UTC, before K3YY at 13:00.
  const std::vector<AdifRecord> expected = {
      sprint_adif_record("W1AW", "20240115", "120000", "20m", "CW", "", "599", "CT"),
      sprint_adif_record("N2XX", "20240715", "120000", "10m", "FM", "", "59", "NY"),
      sprint_adif_record("K3YY", "20240715", "130000", "40m", "RTTY", "", "599", "PA"),
      sprint_adif_record("VE2ZZ", "20240715", "140000", "15m", "RTTY", "ASCI", "599", "QUEBEC"),
      sprint_adif_record("K4AA", "20240715", "150000", "6m", "FT8", "", "-10", "FL"),
  };
  ASSERT_EQ(adif.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(adif.records[i], expected[i]) << "record " << i + 1;
  }
  // Every byte is ASCII, so each length counts bytes.
  for (char ch : job.out) EXPECT_LT(static_cast<unsigned char>(ch), 128u);
}

// Each band and mode a contact can carry, by the names of each format; an empty name: the
// format has none, and the contact is left out of that file and named on standard error.
TEST(ReporterExports, BandsAndModesByEachFormatsNames) {
  struct Case {
    std::string band;
    std::string mode;
    std::string cabrillo;  // frequency field and mode
    std::string adif_band;
    std::string adif_mode;
    std::string adif_submode;
  };
  const std::vector<Case> cases = {
      {"23 Cm", "VOICE", "1.2G PH", "23cm", "SSB", ""},
      {"33 Cm", "CW", "902 CW", "33cm", "CW", ""},
      {"70 Cm", "SSTV", "432 DG", "70cm", "SSTV", ""},
      {"1.2 Mtr", "PACK", "222 DG", "1.25m", "PKT", ""},
      {"12 Mtr", "AMTOR", "24890 DG", "12m", "TOR", "AMTORFEC"},
      {"30 Mtr", "ASCII", "10100 DG", "30m", "RTTY", "ASCI"},
      {"17 Mtr", "FT4", "18068 DG", "17m", "MFSK", "FT4"},
      {"60 Mtr", "USB", "", "60m", "SSB", "USB"},
      {"4 Mtr", "OLIVI", "70 DG", "4m", "", ""},
      {"10 Mtr", "PH", "28000 PH", "10m", "SSB", ""},
      {"2 Mtr", "LSB", "144 PH", "2m", "SSB", "LSB"},
      {"6 Mtr", "AM", "50 PH", "6m", "AM", ""},
      {"40 Mtr", "SSB", "7000 PH", "40m", "SSB", ""},
      {"8 Mtr", "CW", "", "8m", "CW", ""},
      {"13 Cm", "FAX", "2.3G DG", "13cm", "FAX", ""},
      {"9 Cm", "RTTY", "3.4G RY", "9cm", "RTTY", ""},
      {"6 Cm", "PKT", "5.7G DG", "6cm", "PKT", ""},
      {"010 GHz", "HELL", "10G DG", "3cm", "HELL", ""},
      {"3 Cm", "CW", "10G CW", "3cm", "CW", ""},
      {"24 GHz", "JT65", "24G DG", "1.25cm", "JT65", ""},
      {"47 GHz", "PSK63", "47G DG", "6mm", "PSK", "PSK63"},
      {"75 GHz", "CW", "75G CW", "4mm", "CW", ""},
      {"122 GHz", "FM", "122G PH", "2.5mm", "FM", ""},
      {"134 GHz", "USB", "134G PH", "2mm", "SSB", "USB"},
      {"241 GHz", "CW", "241G CW", "1mm", "CW", ""},
      {"20 Mtr", "DATA", "14000 DG", "20m", "", ""},  // the radio's data modes, by default
      {"5 GHz", "CW", "", "", "", ""},
  };
  TestPlatform tp;
  std::vector<Contact> contacts;
  contacts.reserve(cases.size());
  for (const Case& c : cases) {
    contacts.push_back({"W1AW", c.band, c.mode, "15 Jul 24", "13:00:00Z", "599", "CT"});
  }
  write_log(tp, sprint_setup(), contacts);
  // Each format leaves contacts out: the file is written, with status 3.
  const Outcome cabrillo = run_reporter_job(tp, {"--cabrillo=-", "--sent=599 MA"});
  EXPECT_EQ(cabrillo.status, kWrittenWithContactsLeftOut) << cabrillo.err;
  const Outcome adif = run_reporter_job(tp, {"--adif=-"});
  EXPECT_EQ(adif.status, kWrittenWithContactsLeftOut) << adif.err;
  const AdifFile records = read_adif(adif.out);
  EXPECT_EQ(records.error, "");

  std::size_t next_record = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.band + " " + c.mode);
    const std::string left_out = "contact " + std::to_string(i + 1) + " left out: ";
    if (c.cabrillo.empty()) {
      EXPECT_NE(cabrillo.err.find(left_out + "Cabrillo has no band for \"" + c.band + "\""),
                std::string::npos)
          << cabrillo.err;
    } else {
      EXPECT_EQ(cabrillo.err.find(left_out), std::string::npos) << cabrillo.err;
      EXPECT_NE(cabrillo.out.find("\r\nQSO: " + c.cabrillo + " 2024-07-15 1300 K1ABC 599 MA W1AW"),
                std::string::npos)
          << cabrillo.out;
    }
    if (c.adif_band.empty() || c.adif_mode.empty()) {
      const std::string what =
          c.adif_band.empty() ? "band \"" + c.band + "\"" : "mode \"" + c.mode + "\"";
      EXPECT_NE(adif.err.find(left_out + "ADIF has no " + what), std::string::npos) << adif.err;
      continue;
    }
    EXPECT_EQ(adif.err.find(left_out), std::string::npos) << adif.err;
    ASSERT_LT(next_record, records.records.size());
    std::map<std::string, std::string> fields(records.records[next_record].begin(),
                                              records.records[next_record].end());
    ++next_record;
    EXPECT_EQ(fields["BAND"], c.adif_band);
    EXPECT_EQ(fields["MODE"], c.adif_mode);
    EXPECT_EQ(fields["SUBMODE"], c.adif_submode);
  }
  EXPECT_EQ(next_record, records.records.size());
}

// Each contact logged with a radio goes out with its frequency: Cabrillo its kHz on HF, ADIF
// FREQ in MHz, the radio's USB or LSB as SUBMODE of SSB and its FM or AM as the MODE of a
// voice contact. A contact without one, or whose band no longer holds it, goes out as before.
// A peer's frequencies travel with its folder.
TEST(ReporterExports, EachContactGoesOutWithItsRadiosFrequency) {
  TestPlatform tp;
  const std::vector<RadioContact> contacts = radio_contacts();
  write_radio_log(tp, contacts);
  const fs::path tent2 = tp.home / "peers" / "TENT2";
  fs::create_directories(tent2);
  fs::copy_file(tp.drive_folder('A') / kSetupFile, tent2 / kSetupFile);
  write_text(tent2 / kContactFile,
             contact_bytes({"N2ZZ", "40 Mtr", "CW", "15 Jul 24", "14:00:00Z", "599", "NY"}, 1,
                           KeyOf::call_band_and_mode));
  write_text(tent2 / kFrequencyFile, encode_frequency({7040000, "CW"}));

  const Outcome cabrillo =
      run_reporter_job(tp, {"--cabrillo=-", "--sent=599 MA", "--peer", tent2.string()});
  ASSERT_EQ(cabrillo.status, 0) << cabrillo.err;
  EXPECT_EQ(cabrillo_faults(cabrillo.out), std::vector<std::string>{}) << cabrillo.out;
  const Outcome adif = run_reporter_job(tp, {"--adif=-", "--peer", tent2.string()});
  ASSERT_EQ(adif.status, 0) << adif.err;
  const AdifFile records = read_adif(adif.out);
  EXPECT_EQ(records.error, "");
  ASSERT_EQ(records.records.size(), contacts.size() + 1);

  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const RadioContact& c = contacts[i];
    SCOPED_TRACE(c.band + " " + c.mode + " " + std::to_string(c.hertz));
    const std::string time = "13" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    const std::string call = "W" + std::to_string(i) + "AW";
    EXPECT_NE(cabrillo.out.find("\r\nQSO: " + c.cabrillo + " 2024-07-15 " + time +
                                " K1ABC 599 MA " + call + " 599 CT\r\n"),
              std::string::npos)
        << cabrillo.out;
    std::map<std::string, std::string> fields(records.records[i].begin(), records.records[i].end());
    EXPECT_EQ(fields["CALL"], call);
    EXPECT_EQ(fields["FREQ"], c.adif_freq);
    EXPECT_EQ(fields["MODE"], c.adif_mode);
    EXPECT_EQ(fields["SUBMODE"], c.adif_submode);
  }
  EXPECT_NE(cabrillo.out.find("\r\nQSO: 7040 CW 2024-07-15 1400 K1ABC 599 MA N2ZZ 599 NY\r\n"),
            std::string::npos)
      << cabrillo.out;
  std::map<std::string, std::string> peer(records.records.back().begin(),
                                          records.records.back().end());
  EXPECT_EQ(peer["FREQ"], "7.040000");

  // --voice-mode names the mode of the voice contacts whose radio gave none.
  const Outcome fm = run_reporter_job(tp, {"--adif=-", "--voice-mode=fm"});
  ASSERT_EQ(fm.status, 0) << fm.err;
  const AdifFile fm_records = read_adif(fm.out);
  ASSERT_EQ(fm_records.records.size(), contacts.size());
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    SCOPED_TRACE(contacts[i].band + " " + contacts[i].mode + " with --voice-mode=fm");
    std::map<std::string, std::string> fields(fm_records.records[i].begin(),
                                              fm_records.records[i].end());
    const bool unnamed = contacts[i].mode == "VOICE" && contacts[i].radio_mode.empty();
    EXPECT_EQ(fields["MODE"], unnamed ? "FM" : contacts[i].adif_mode);
  }
}

}  // namespace
}  // namespace qvlox::testing
