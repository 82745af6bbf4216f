#include "platform/printer_target.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/run_error.hpp"
#include "tests/processes.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

class PrinterTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in both programs: a reader that has gone is EPIPE, not the end of the process.
    ::signal(SIGPIPE, SIG_IGN);
    std::string pattern = (fs::temp_directory_path() / "qvlox-printer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // The error number a send raises, or 0.
  static int send_error(Printer& printer, std::string_view bytes) {
    try {
      printer.send(bytes);
    } catch (const RunError& e) {
      return e.number();
    }
    return 0;
  }

  // A named pipe in the test folder.
  fs::path named_pipe() {
    fs::path path = dir_ / "printer.fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  fs::path dir_;
};

// What a printer that takes nothing meets: more than any pipe holds.
const std::string kLongPrintout(1 << 20, 'x');
constexpr auto kShortTimeout = std::chrono::milliseconds(200);

// Printer control codes, a NUL and high bytes arrive untouched, after what the file held.
using namespace std::string_literals;
const std::string kPrintout = "\x1b@\x0e  TITLE\r\nW1AW  \xcd\xba\0x\r\n\x0c"s;

TEST_F(PrinterTarget, FileGetsTheBytesAppendedExactly) {
  fs::path file = dir_ / "PRINTER.PRN";
  std::ofstream(file, std::ios::binary) << "earlier\r\n";
  auto printer = open_printer_target(file.string());
  printer->send(kPrintout.substr(0, 7));
  // Written through: the bytes are in the file before the next send, with no flush.
  EXPECT_EQ(read(file), "earlier\r\n" + kPrintout.substr(0, 7));
  printer->send(kPrintout.substr(7));
  EXPECT_EQ(read(file), "earlier\r\n" + kPrintout);
}

TEST_F(PrinterTarget, FileIsOpenedOnlyWhenFirstPrinted) {
  fs::path file = dir_ / "later.prn";
  auto printer = open_printer_target(file.string());
  EXPECT_FALSE(fs::exists(file));
  printer->send("A");
  EXPECT_EQ(read(file), "A");
}

TEST_F(PrinterTarget, UnopenableTargetIsDeviceFault) {
  for (const fs::path& target : {dir_ / "missing-folder" / "PRINTER.PRN", dir_}) {
    SCOPED_TRACE(target.string());
    auto printer = open_printer_target(target.string());
    EXPECT_EQ(send_error(*printer, "A"), error_number::device_fault);
  }
}

TEST_F(PrinterTarget, FullDeviceIsDeviceFault) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto printer = open_printer_target("/dev/full");
  EXPECT_EQ(send_error(*printer, "A"), error_number::device_fault);
}

TEST_F(PrinterTarget, CommandGetsTheBytesOnItsInput) {
  fs::path file = dir_ / "piped.prn";
  {
    auto printer = open_printer_target("|cat > '" + file.string() + "'");
    printer->send(kPrintout.substr(0, 5));
    printer->send(kPrintout.substr(5));
  }  // closing the printer ends the command's input and waits for it
  EXPECT_EQ(read(file), kPrintout);
}

TEST_F(PrinterTarget, CommandThatEndsEarlyIsDeviceFaultOnALaterSend) {
  fs::path file = dir_ / "head.prn";
  auto printer = open_printer_target("|head -c 3 >> '" + file.string() + "'");
  // The command takes three bytes and ends; a send after that finds the pipe broken.
  int error = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int sent = 0; error == 0 && std::chrono::steady_clock::now() < deadline; ++sent) {
    error = send_error(*printer, sent == 0 ? "abc" : "d");
  }
  EXPECT_EQ(error, error_number::device_fault);
  EXPECT_EQ(read(file), "abc");
  // The next send starts the command again: the printer was fixed.
  EXPECT_EQ(send_error(*printer, "xyz"), 0);
  printer.reset();
  EXPECT_EQ(read(file), "abcxyz");
}

// A named pipe as the printer: bytes reach a reader that reads; no reader, a reader that
// takes nothing and a reader that has gone are each a device fault, within the timeout.
TEST_F(PrinterTarget, NamedPipeFaultsAreDeviceFaults) {
  enum class Reader { none, idle, gone };  // idle: holds the pipe open, never reads
  for (const auto& [name, reader_kind] : {std::pair{"no reader", Reader::none},
                                          std::pair{"a reader that takes nothing", Reader::idle},
                                          std::pair{"a reader that has gone", Reader::gone}}) {
    SCOPED_TRACE(name);
    const fs::path fifo = named_pipe();
    int reader = -1;
    if (reader_kind != Reader::none) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    auto printer = open_printer_target(fifo.string(), Paper::letter, kShortTimeout);
    if (reader_kind == Reader::gone) {
      ASSERT_EQ(send_error(*printer, "\x1b@"), 0);
      char got[2];
      ASSERT_EQ(::read(reader, got, 2), 2);
      ::close(reader);
      reader = -1;
    }
    EXPECT_EQ(send_error(*printer, kLongPrintout), error_number::device_fault);
    if (reader >= 0) ::close(reader);
    fs::remove(fifo);
  }
}

TEST_F(PrinterTarget, NamedPipeReaderGetsTheBytes) {
  const fs::path fifo = named_pipe();
  std::string received;
  // The reader's open waits for the printer; the printer's open waits for the reader.
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  {
    auto printer = open_printer_target(fifo.string(), Paper::letter, std::chrono::seconds(10));
    EXPECT_EQ(send_error(*printer, kPrintout), 0);
    EXPECT_EQ(send_error(*printer, kLongPrintout), 0);
  }
  reader.join();
  EXPECT_EQ(received, kPrintout + kLongPrintout);
}

// A command that reads nothing: the send that fills its pipe is a device fault, and the
// command is ended with it.
TEST_F(PrinterTarget, CommandThatTakesNoByteIsDeviceFaultAndIsEnded) {
  const fs::path pid_file = dir_ / "command.pid";
  auto printer = open_printer_target("|echo $$ > '" + pid_file.string() + "'; exec sleep 1000",
                                     Paper::letter, kShortTimeout);
  EXPECT_EQ(send_error(*printer, kLongPrintout), error_number::device_fault);
  const pid_t command = testing::pid_written_to(pid_file.string());
  ASSERT_GT(command, 0);
  EXPECT_FALSE(testing::process_running(command));
}

// Closing the printer closes the command's input; a command still running a second later is
// ended, with whatever it started, and the close does not wait for more.
TEST_F(PrinterTarget, CommandIsEndedASecondAfterItsPrinterCloses) {
  struct Case {
    const char* name;
    const char* command;  // writes the process id to watch to the file $0
  };
  for (const Case& c :
       {Case{"ignores its input", "echo $$ > \"$0\"; exec sleep 1000"},
        Case{"waits for a process of its own", "sleep 1000 & echo $! > \"$0\"; wait"}}) {
    SCOPED_TRACE(c.name);
    const fs::path pid_file = dir_ / "command.pid";
    fs::remove(pid_file);
    auto printer =
        open_printer_target("|sh -c '" + std::string(c.command) + "' '" + pid_file.string() + "'",
                            Paper::letter, kShortTimeout);
    ASSERT_EQ(send_error(*printer, "x"), 0);
    const pid_t watched = testing::pid_written_to(pid_file.string());
    ASSERT_GT(watched, 0);
    const auto closing = std::chrono::steady_clock::now();
    printer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));
    EXPECT_TRUE(testing::ends_within(watched, std::chrono::seconds(2)));
  }
}

// The operator's break ends a wait for the printer at once: the open of a pipe without a
// reader, and a write to a command that takes nothing.
TEST_F(PrinterTarget, BreakEndsAWaitForThePrinter) {
  struct Case {
    const char* name;
    std::function<std::string()> target;
  };
  const std::vector<Case> cases = {
      {"named pipe without a reader", [this] { return named_pipe().string(); }},
      {"command that takes nothing", [] { return std::string("|exec sleep 1000"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pressed[2];
    ASSERT_EQ(::pipe2(pressed, O_NONBLOCK | O_CLOEXEC), 0);
    auto printer = open_printer_target(c.target(), Paper::letter, std::chrono::minutes(10));
    const int watched = pressed[0];
    printer->watch_while_waiting(WaitBreak{{watched}, [watched] {
                                             char key;
                                             if (::read(watched, &key, 1) == 1)
                                               throw ProgramExit{7};
                                           }});
    ASSERT_EQ(::write(pressed[1], "k", 1), 1);
    int status = -1;
    try {
      printer->send(kLongPrintout);
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 7);
    printer.reset();
    ::close(pressed[0]);
    ::close(pressed[1]);
    fs::remove(dir_ / "printer.fifo");
  }
}

// The fault of a printer that takes nothing names its time limit, one second in the singular.
TEST_F(PrinterTarget, TheTimeLimitOfAStalledPrinterIsNamed) {
  const fs::path fifo = named_pipe();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  auto printer = open_printer_target(fifo.string(), Paper::letter, std::chrono::seconds(1));
  std::string detail;
  try {
    printer->send(kLongPrintout);
  } catch (const RunError& e) {
    detail = e.detail();
  }
  ::close(reader);
  EXPECT_TRUE(detail.ends_with(" for 1 second")) << detail;
}

}  // namespace

}  // namespace qvlox
