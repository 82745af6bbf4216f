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
 public:
  static int send_error(Printer& printer, std::string_view bytes) {
    try {
      printer.send(bytes);
    } catch (const RunError& e) {
      return e.number();
    }
    return 0;
  }

 protected:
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
  auto printer = open_printer_target("|cat > '" + file.string() + "'");
  printer->send(kPrintout.substr(0, 5));
  printer->send(kPrintout.substr(5));
  printer->finish(true);  // the command's input closed, and the command waited for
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
  printer->finish(false);
  EXPECT_EQ(read(file), "abcxyz");
}

// Polls a printer as the key wait does until a send raises an error, for up to 10 s: its
// number, or 0.
int error_once_it_comes(Printer& printer) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    printer.write_waiting();
    if (const int error = PrinterTarget::send_error(printer, "")) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// A named pipe as the printer: bytes reach a reader that reads; no reader, a reader that
// takes nothing and a reader that has gone are each a device fault, once the time limit has
// passed (or at once, for a reader that has gone). The send itself never waits.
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
      EXPECT_EQ(send_error(*printer, kLongPrintout), error_number::device_fault);
    } else {
      EXPECT_EQ(send_error(*printer, kLongPrintout), 0);
      EXPECT_EQ(error_once_it_comes(*printer), error_number::device_fault);
    }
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
    printer->finish(true);
  }
  reader.join();
  EXPECT_EQ(received, kPrintout + kLongPrintout);
}

// The lines a named pipe's reader has not read yet still wait for the printer; those it read
// do not.
TEST_F(PrinterTarget, LinesInAPipeWaitUntilItsReaderTakesThem) {
  const fs::path fifo = named_pipe();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  auto printer = open_printer_target(fifo.string(), Paper::letter, std::chrono::seconds(10));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(send_error(*printer, "LINE 0001\n"), 0);
  EXPECT_EQ(printer->lines_waiting(), 10);
  char taken[35];
  ASSERT_EQ(::read(reader, taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
  EXPECT_EQ(printer->lines_waiting(), 7);  // three line ends read, and half a line
  ::close(reader);
}

// A command that reads nothing: the send that fills its pipe returns at once, and once the
// time limit has passed without a byte taken a later send is a device fault. At the end the
// command is ended, and the printout it never took is a device fault too.
TEST_F(PrinterTarget, CommandThatTakesNoByteIsDeviceFaultAndIsEnded) {
  const fs::path pid_file = dir_ / "command.pid";
  auto printer = open_printer_target("|echo $$ > '" + pid_file.string() + "'; exec sleep 1000",
                                     Paper::letter, kShortTimeout);
  EXPECT_EQ(send_error(*printer, kLongPrintout), 0);
  EXPECT_EQ(error_once_it_comes(*printer), error_number::device_fault);
  const pid_t command = testing::pid_written_to(pid_file.string());
  ASSERT_GT(command, 0);
  EXPECT_TRUE(testing::process_running(command));  // a printer off for a while may come back
  int error = 0;
  try {
    printer->finish(false);
  } catch (const RunError& e) {
    error = e.number();
  }
  EXPECT_EQ(error, error_number::device_fault);
  EXPECT_FALSE(testing::process_running(command));
}

// A queue that is full is a device fault that says how many lines wait, in the queue and in
// the command's pipe; the send that met it prints nothing, and the lines before it still wait.
TEST_F(PrinterTarget, AQueueThatIsFullIsDeviceFaultSayingHowManyLinesWait) {
  auto printer = open_printer_target("|exec sleep 1000", Paper::letter, std::chrono::minutes(10));
  const std::string line = std::string(998, 'x') + "\r\n";
  long sent = 0;
  std::string detail;
  for (; sent < 10'000; ++sent) {
    try {
      printer->send(line);
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), error_number::device_fault);
      detail = e.detail();
      break;
    }
  }
  const long waiting = printer->lines_waiting();
  EXPECT_GT(sent, static_cast<long>(kPrinterQueueBytes / line.size()));  // the pipe holds more
  EXPECT_EQ(waiting, sent);  // the command took none of them
  EXPECT_NE(detail.find(std::to_string(waiting) + " lines wait for the printer"), std::string::npos)
      << detail;
}

// At the end a command has its input closed and the time limit to end. With its result
// counting, a non-zero exit, a signal and a command that does not end in time are device
// faults; without, only what it never took is. A command that does not end in time is ended,
// with whatever it started.
TEST_F(PrinterTarget, TheEndOfACommandCountsWhenItsResultIsTheJob) {
  struct Case {
    const char* name;
    const char* command;  // writes the process id to watch to the file $0
    bool fault_when_counted;
  };
  for (const Case& c : {
           Case{"reads all and ends well", "echo $$ > \"$0\"; cat >/dev/null", false},
           Case{"ends with status 5", "echo $$ > \"$0\"; cat >/dev/null; exit 5", true},
           Case{"ends by a signal", "echo $$ > \"$0\"; cat >/dev/null; kill -9 $$", true},
           Case{"ignores the end of its input", "echo $$ > \"$0\"; cat >/dev/null; exec sleep 1000",
                true},
           Case{"waits for a process of its own",
                "cat >/dev/null; sleep 1000 & echo $! > \"$0\"; wait", true},
       }) {
    for (const bool counts : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (counts ? ", counted" : ", not counted"));
      const fs::path pid_file = dir_ / "command.pid";
      fs::remove(pid_file);
      auto printer =
          open_printer_target("|sh -c '" + std::string(c.command) + "' '" + pid_file.string() + "'",
                              Paper::letter, std::chrono::milliseconds(500));
      ASSERT_EQ(send_error(*printer, kPrintout), 0);
      int error = 0;
      try {
        printer->finish(counts);
      } catch (const RunError& e) {
        error = e.number();
      }
      EXPECT_EQ(error, counts && c.fault_when_counted ? error_number::device_fault : 0);
      const pid_t watched = testing::pid_written_to(pid_file.string());
      ASSERT_GT(watched, 0);
      EXPECT_TRUE(testing::ends_within(watched, std::chrono::seconds(2)));
    }
  }
}

// The operator's break ends a wait for the printer at once (the open of a pipe without a
// reader, a command that takes nothing), and with it the command: the end then waits for
// nothing.
TEST_F(PrinterTarget, BreakEndsAWaitForThePrinter) {
  const fs::path pid_file = dir_ / "command.pid";
  struct Case {
    const char* name;
    std::function<std::string()> target;
  };
  const std::vector<Case> cases = {
      {"named pipe without a reader", [this] { return named_pipe().string(); }},
      {"command that takes nothing",
       [&] { return "|echo $$ > '" + pid_file.string() + "'; exec sleep 1000"; }},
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
    ASSERT_EQ(send_error(*printer, kLongPrintout), 0);
    ASSERT_EQ(::write(pressed[1], "k", 1), 1);
    int status = -1;
    try {
      printer->wait_taken();
    } catch (const ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 7);
    if (fs::exists(pid_file)) {
      EXPECT_TRUE(testing::ends_within(testing::pid_written_to(pid_file.string()),
                                       std::chrono::seconds(2)));
    }
    EXPECT_NO_THROW(printer->finish(true));  // at once: the printer was given up
    ::close(pressed[0]);
    ::close(pressed[1]);
    fs::remove(dir_ / "printer.fifo");
  }
}

// A signal that ends the program ends the wait for the printer at the end at once: the
// command is killed, the signal is reported as the status, and the program's own action for
// the signal is back afterwards.
TEST_F(PrinterTarget, ASignalEndsTheWaitAtTheEndAtOnce) {
  const fs::path pid_file = dir_ / "command.pid";
  // The signal comes once the input is closed: when the wait at the end has begun.
  auto printer = open_printer_target(
      "|cat >/dev/null; echo $$ > '" + pid_file.string() + "'; kill -TERM $PPID; exec sleep 1000",
      Paper::letter, std::chrono::minutes(10));
  struct sigaction before {};
  ::sigaction(SIGTERM, nullptr, &before);
  ASSERT_EQ(before.sa_handler, SIG_DFL);
  ASSERT_EQ(send_error(*printer, kPrintout), 0);
  int status = -1;
  try {
    printer->finish(true);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 128 + SIGTERM);
  const pid_t command = testing::pid_written_to(pid_file.string());
  ASSERT_GT(command, 0);
  EXPECT_TRUE(testing::ends_within(command, std::chrono::seconds(2)));
  struct sigaction after {};
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
}

// The fault of a printer that takes nothing names its time limit, one second in the singular.
TEST_F(PrinterTarget, TheTimeLimitOfAStalledPrinterIsNamed) {
  const fs::path fifo = named_pipe();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  auto printer = open_printer_target(fifo.string(), Paper::letter, std::chrono::seconds(1));
  std::string detail;
  try {
    printer->send(kLongPrintout);
    printer->wait_taken();
  } catch (const RunError& e) {
    detail = e.detail();
  }
  ::close(reader);
  EXPECT_TRUE(detail.ends_with(" for 1 second")) << detail;
}

}  // namespace

}  // namespace qvlox
