// The PDF printer target's converter, qvlox-prn2pdf, as a child process: found beside the
// program or on PATH, given the printout at the end of each job, and held to the printer's
// deadline and break like a printer command. Stand-in converters here are shell scripts; the
// real one is read back in the reporter's and log's PDF tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer_target.hpp"
#include "platform/test_platform.hpp"
#include "shared/run_error.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/processes.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

// A printout of one page.
const std::string kPage = "\x1b@W1AW  599\r\n\x0c";

class PdfTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    // The test program's own folder holds no converter: the stand-in on PATH is the one run.
    setenv("PATH", (folder_.path().string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  // The stand-in converter: a shell script of `body`.
  void converter(const std::string& body) {
    const fs::path script = folder_ / "qvlox-prn2pdf";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  std::string pid_file() const { return (folder_ / "converter.pid").string(); }

  TemporaryFolder folder_;
  std::string saved_path_;
};

// What the converter ends with is the job's result: its own message when it fails, the
// printer's deadline when it takes nothing or does not end; a converter that is given up is
// killed.
TEST_F(PdfTarget, AConverterThatFailsOrStallsIsAPrinterFaultAndIsEnded) {
  struct Case {
    const char* name;
    std::string script;
    std::string printout;
    std::string detail;
  };
  const std::string pid = "echo $$ > '" + pid_file() + "'; ";
  const std::vector<Case> cases = {
      {"fails with a message",
       pid + "cat >/dev/null; echo 'qvlox-prn2pdf: cannot write x.pdf: Disk full' >&2; exit 1",
       kPage, "PDF printer: cannot write x.pdf: Disk full"},
      {"fails without a message", pid + "cat >/dev/null; exit 3", kPage,
       "PDF printer: qvlox-prn2pdf: ended with status 3"},
      {"takes no byte", pid + "exec sleep 1000", std::string(1 << 20, 'x'),
       "PDF printer: qvlox-prn2pdf: took no byte for 0.2 seconds"},
      {"takes all and never ends", pid + "cat >/dev/null; exec sleep 1000", kPage,
       "PDF printer: qvlox-prn2pdf: did not end within 0.2 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    converter(c.script);
    fs::remove(pid_file());
    auto printer = open_printer_target((folder_ / "log.pdf").string(), Paper::letter,
                                       std::chrono::milliseconds(200));
    printer->send(c.printout);
    std::string detail;
    try {
      printer->end_job();
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), error_number::device_fault);
      detail = error.detail();
    }
    EXPECT_EQ(detail, c.detail);
    const pid_t child = pid_written_to(pid_file());
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ends_within(child, std::chrono::seconds(2)));
  }
}

// The operator's break ends the wait for the converter at once, and the converter with it;
// the end of the program then waits for nothing more.
TEST_F(PdfTarget, BreakEndsTheWaitForTheConverter) {
  converter("echo $$ > '" + pid_file() + "'; exec sleep 1000");
  int pressed[2];
  ASSERT_EQ(::pipe2(pressed, O_NONBLOCK | O_CLOEXEC), 0);
  auto printer =
      open_printer_target((folder_ / "log.pdf").string(), Paper::letter, std::chrono::minutes(10));
  const int watched = pressed[0];
  printer->watch_while_waiting(WaitBreak{{watched}, [watched] {
                                           char key;
                                           if (::read(watched, &key, 1) == 1) throw ProgramExit{7};
                                         }});
  printer->send(std::string(1 << 20, 'x'));
  // The key comes once the converter runs.
  pid_t child = 0;
  std::thread press([&] {
    child = pid_written_to(pid_file());
    EXPECT_EQ(::write(pressed[1], "k", 1), 1);
  });
  int status = -1;
  try {
    printer->end_job();
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  press.join();
  EXPECT_EQ(status, 7);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(ends_within(child, std::chrono::seconds(2)));
  fs::remove(pid_file());
  EXPECT_NO_THROW(printer->end_job());
  EXPECT_NO_THROW(printer->finish(false));
  EXPECT_FALSE(fs::exists(pid_file())) << "the converter was started again";
  ::close(pressed[0]);
  ::close(pressed[1]);
}

// log with a PDF printer and no converter to be found says so and does not start; it loads
// no drawing library of its own.
TEST(PdfConverter, LogWithoutItSaysSoAtTheStart) {
  TemporaryFolder folder;
  const fs::path log = folder / "log";
  fs::copy_file(fs::path(QVLOX_BINARY_DIR) / "log", log);
  const CommandResult run =
      run_command("cd " + quoted(folder.path()) + " && PATH=/usr/bin:/bin ./log --home home " +
                  "--printer home/log.pdf </dev/null 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "log: error 25: device fault (printer off or not ready)\n"
            "log: PDF printer: cannot find qvlox-prn2pdf in " +
                folder.path().string() + " or on PATH\n");

  const CommandResult libraries = run_command("ldd " + quoted(fs::path(QVLOX_BINARY_DIR) / "log"));
  EXPECT_EQ(libraries.status, 0);
  EXPECT_EQ(libraries.out.find("libcairo"), std::string::npos) << libraries.out;
}

// The report program's summary PDF is the converter's drawing too: without a converter the
// summary says so and writes nothing, and the program loads no drawing library of its own.
TEST(PdfConverter, ReporterSummaryWithoutItSaysSoAndWritesNothing) {
  TemporaryFolder folder;
  TestPlatform tp;
  tp.write_file('A', kSetupFile, encode(test_setup()));
  Contact contact;
  contact.call_sign = "W1AW";
  tp.write_file('A', kContactFile, log_bytes({contact}));
  const fs::path reporter = folder / "reporter";
  fs::copy_file(fs::path(QVLOX_BINARY_DIR) / "reporter", reporter);
  const fs::path pdf = tp.home / "summary.pdf";
  const CommandResult run = run_command(
      "cd " + quoted(folder.path()) + " && PATH=/usr/bin:/bin ./reporter --home " +
      quoted(tp.home) + " --power-multiplier 2 --summary " + quoted(pdf) + " </dev/null 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "reporter: cannot find qvlox-prn2pdf in " + folder.path().string() + " or on PATH\n");
  EXPECT_FALSE(fs::exists(pdf));

  const CommandResult libraries =
      run_command("ldd " + quoted(fs::path(QVLOX_BINARY_DIR) / "reporter"));
  EXPECT_EQ(libraries.status, 0);
  EXPECT_EQ(libraries.out.find("libcairo"), std::string::npos) << libraries.out;
}

}  // namespace
}  // namespace qvlox::testing
