// The bytes PrinterStream sends to the printer for the items it is given.

#include "shared/printer_stream.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_platform.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {

struct PrinterStreamFixture : ::testing::Test {
  CapturePrinter printer;
  PrinterStream stream{printer};
};

TEST_F(PrinterStreamFixture, PrinterByteRules) {
  // The "@" of the reset ESC @ takes a column as every byte of code 32 and above does: a tab
  // after it sends one blank fewer.
  stream.printer_put({"\x1b@"}, false);
  EXPECT_EQ(stream.print_column(), 1);
  stream.printer_put({tab_to(4), "AB\rC", 12}, true);
  EXPECT_EQ(printer.bytes, "\x1b@  AB\r\nC 12 \r\n");
  EXPECT_EQ(stream.print_column(), 0);
  printer.bytes.clear();
  // A number whose trailing blank lands in column 80: the line end comes at once.
  stream.printer_put({std::string(74, '.'), 1234}, true);
  EXPECT_EQ(printer.bytes, std::string(74, '.') + " 1234 \r\n\r\n");
  printer.bytes.clear();
  stream.printer_put({tab_to(41 - 5), "\x0e", "TITLE"}, true);
  EXPECT_EQ(printer.bytes, std::string(35, ' ') + "\x0eTITLE\r\n");
  printer.bytes.clear();
  stream.printer_put({"\x0c"}, false);
  stream.printer_put({"abc", tab_to(2), "x"}, false);
  EXPECT_EQ(printer.bytes,
            "\x0c"
            "abc\r\n x");
  EXPECT_EQ(stream.print_column(), 2);
}

TEST_F(PrinterStreamFixture, PrinterFaultIsError25) {
  printer.failing = true;
  try {
    stream.printer_put({"x"}, true);
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 25);
  }
}

}  // namespace
}  // namespace qvlox
