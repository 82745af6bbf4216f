// The report program printing to a PDF printer target: the PDF holds the pages of the run's
// reports, the same pages the printout to a file has, each report written when it ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "output/paper.hpp"
#include "platform/printer_target.hpp"
#include "shared/run_error.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/reporter_test_kit.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

// Every test here prints through the PDF printer target in this process.
class ReporterPdf : public ::testing::Test {
 protected:
  void SetUp() override { put_pdf_converter_on_path(); }
};

std::string file_bytes(const fs::path& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

std::vector<std::string> first_pages(const std::vector<std::string>& pages, std::size_t count) {
  return {pages.begin(),
          pages.begin() + static_cast<std::ptrdiff_t>(std::min(count, pages.size()))};
}

// 51 contacts (two pages per copy) of a contest whose name holds a code page 437 letter.
void write_two_page_log(ReporterRun& r) {
  SetupRecord setup = test_setup();
  setup.contest_name = "F\x90TE DAY";  // FÉTE DAY, in double width on every page
  r.tp.write_file('A', kSetupFile, encode(setup));
  std::vector<Contact> contacts(51);
  for (int i = 0; i < 51; ++i) {
    contacts[i].call_sign = "W" + std::to_string(100 + i);
    contacts[i].band = i % 2 == 0 ? "20 Mtr" : " 2 Mtr";
  }
  r.write_log(contacts);
}

// Report A with a second copy, then report N: three jobs, six pages. The check runs at each
// copy question with the number of jobs printed so far.
void print_a_twice_then_n(ReporterRun& r, const std::function<void(int jobs)>& at_copy_question) {
  r.start().press("A").then([at_copy_question] { at_copy_question(1); });
  r.term.press("y").then([at_copy_question] { at_copy_question(2); });
  r.term.press("n N").then([at_copy_question] { at_copy_question(3); });
  r.term.press("n");
}

TEST_F(ReporterPdf, PagesAndTextsMatchThePrintoutToAFile) {
  // The same keys with the printout going to a file.
  std::vector<std::string> printout_pages;
  TemporaryFolder folder;
  {
    const fs::path file = folder / "REPORT.PRN";
    const std::unique_ptr<Printer> printer = open_printer_target(file.string());
    ReporterRun r(printer.get());
    write_two_page_log(r);
    print_a_twice_then_n(r, [](int) {});
    r.run();
    printout_pages = printout_page_texts(file_bytes(file));
  }
  ASSERT_EQ(printout_pages.size(), 6u);

  const fs::path pdf = folder / "report.pdf";
  const std::unique_ptr<Printer> printer = open_printer_target(pdf.string());
  ReporterRun r(printer.get());
  write_two_page_log(r);
  r.term.then([&] { EXPECT_FALSE(fs::exists(pdf)) << "written before any report"; });
  // At each copy question the file holds every page printed so far, and nothing else.
  print_a_twice_then_n(r, [&](int jobs) {
    SCOPED_TRACE("after job " + std::to_string(jobs));
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(pdf_page_count(pdf), 2 * jobs);
    EXPECT_EQ(pdf_page_texts(pdf, Paper::letter),
              first_pages(printout_pages, static_cast<std::size_t>(2u) * jobs));
  });
  r.run();

  EXPECT_EQ(pdf_info(pdf, "Page size"), "612 x 792 pts (letter)");
  const std::vector<std::string> pdf_pages = pdf_page_texts(pdf, Paper::letter);
  EXPECT_EQ(pdf_pages, printout_pages);
  // Page 1 carries the header: the double-width contest name with its code page 437 letter.
  ASSERT_FALSE(pdf_pages.empty());
  EXPECT_NE(pdf_pages[0].find("FÉTE"), std::string::npos) << pdf_pages[0];
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
      << "a temporary file was left beside the PDF";
}

TEST_F(ReporterPdf, EmptyLogPrintsOneBlankPageOnA4) {
  TemporaryFolder folder;
  const fs::path pdf = folder / "empty.pdf";
  const std::unique_ptr<Printer> printer = open_printer_target(pdf.string(), Paper::a4);
  ReporterRun r(printer.get());
  r.write_log({});
  r.start().press("C").then([&] {
    EXPECT_EQ(pdf_page_count(pdf), 1);
    EXPECT_EQ(pdf_info(pdf, "Page size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(pdf_page_texts(pdf, Paper::a4), std::vector<std::string>{""});
  });
  r.run();
}

// A PDF that cannot be written stops the program as a printer fault, at the end of the report,
// and leaves no file behind.
TEST_F(ReporterPdf, PdfThatCannotBeWrittenIsAPrinterFault) {
  TemporaryFolder home;
  const fs::path folder = home / "gone";
  const std::unique_ptr<Printer> printer = open_printer_target((folder / "report.pdf").string());
  ReporterRun r(printer.get());
  r.write_log({Contact{}});
  r.start().press("A");
  try {
    run_reporter(r.console, r.platform);
    ADD_FAILURE() << "run_reporter returned";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 25);
    EXPECT_EQ(error.detail(), "PDF printer: cannot write " + (folder / "report.pdf").string() +
                                  ": the folder " + folder.string() + " is not there");
  }
  EXPECT_TRUE(r.term.was_shown("Printing Selection A"));
  EXPECT_FALSE(r.term.was_shown("Do you wish another copy"));
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace qvlox::testing
