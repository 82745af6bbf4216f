#include "platform/printer_target.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shared/run_error.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

class PrinterTarget : public ::testing::Test {
 protected:
  void SetUp() override {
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

  fs::path dir_;
};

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

}  // namespace
}  // namespace qvlox
