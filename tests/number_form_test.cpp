// The display and text forms of numbers and the text-to-number rule.

#include "shared/number_form.hpp"

#include <gtest/gtest.h>

namespace qvlox {
namespace {

TEST(NumberForm, DisplayAndTextForms) {
  struct Case {
    float value;
    const char* display;
  };
  // Seven significant digits are the limit: 1234567 stays plain, while 12345678 is rounded to
  // 1.234568 and takes an exponent.
  const Case cases[] = {
      {0, " 0 "},
      {-3, "-3 "},
      {12, " 12 "},
      {.5f, " .5 "},
      {4000, " 4000 "},
      {12.5f, " 12.5 "},
      {1E7f, " 1E+07 "},
      {-0.25f, "-.25 "},
      {1234567, " 1234567 "},
      {12345678, " 1.234568E+07 "},
      {0.1f, " .1 "},
      {86400, " 86400 "},
      {1.5E-9f, " 1.5E-09 "},
      {100, " 100 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_form(c.value), c.display) << c.value;
    const std::string display = c.display;
    // Dropping one character removes the trailing blank but keeps the sign's place, so 12 still
    // starts with a blank.
    EXPECT_EQ(text_form(c.value), display.substr(0, display.size() - 1)) << c.value;
  }
  EXPECT_EQ(field_form(12), "12");
  EXPECT_EQ(field_form(-3), "-3");
  EXPECT_EQ(field_form(12.5f), "12.5");
}

TEST(NumberForm, TextToNumberTakesTheLongestPrefix) {
  struct Case {
    std::string_view text;
    float value;
  };
  // An exponent mark without digits is left out, so 1E gives 1, and 1e99 stops at the largest
  // finite float. The NUL text needs its explicit length: a view of the bare literal would be
  // empty.
  const Case cases[] = {
      {"  12X", 12},
      {"X12", 0},
      {"", 0},
      {"   ", 0},
      {"-3", -3},
      {"12.5abc", 12.5f},
      {"1E3", 1000},
      {"1E", 1},
      {".5", .5f},
      {"+7", 7},
      {"300 seconds", 300},
      {std::string_view("\0\0\0\0", 4), 0},
      {"1e99", 3.4028235E38f},
  };
  for (const Case& c : cases) EXPECT_EQ(text_to_number(c.text), c.value) << c.text;
}

TEST(NumberForm, NumberItemIsOneWholeNumber) {
  EXPECT_EQ(parse_number_item(""), 0.0f);
  EXPECT_EQ(parse_number_item("  42  "), 42.0f);
  EXPECT_EQ(parse_number_item("-1.5E2"), -150.0f);
  // Leftover text refuses the whole item, though text_to_number takes 12 from the same 12X; an
  // empty item still counts as 0.
  EXPECT_FALSE(parse_number_item("12X"));
  EXPECT_FALSE(parse_number_item("1 2"));
  EXPECT_FALSE(parse_number_item("."));
}

}  // namespace
}  // namespace qvlox
