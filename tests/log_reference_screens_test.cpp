// The static reference screens of the logging program: one band screen against its golden
// picture, and the key flows of the abbreviation pages and of the frequency allocation
// screens.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "log/frequency_allocations.hpp"
#include "log/section_abbreviations.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/console.hpp"
#include "shared/keys.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {
namespace {

struct ReferenceScreens : ::testing::Test {
  FakeTerminal terminal;
  CapturePrinter printer;
  Console console{terminal, printer};

  // The title on row 1, without the blanks around it.
  std::string title() const {
    std::string row = terminal.row_text(1);
    const auto first = row.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    row = row.substr(first, row.find_last_not_of(' ') - first + 1);
    const auto edition = row.rfind("  1/88");
    return edition == std::string::npos ? row
                                        : row.substr(0, row.find_last_not_of(' ', edition) + 1);
  }

  // Runs `show` with the keys of `names` (blank-separated), noting the title of the screen
  // shown each time a key is asked for. Fails when the routine wants more keys than given, or
  // returns before using them all.
  std::vector<std::string> titles_seen(std::string_view names, const std::function<void()>& show) {
    std::vector<std::string> titles;
    std::string rest(names);
    while (!rest.empty()) {
      const auto blank = rest.find(' ');
      const std::string name = rest.substr(0, blank);
      rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
      terminal.then([&titles, this] { titles.push_back(title()); }).press(name);
    }
    try {
      show();
    } catch (const ScriptEnded&) {
      ADD_FAILURE() << "asked for a key after the last one";
    }
    EXPECT_TRUE(terminal.script_done()) << "returned before the last key";
    return titles;
  }
};

// The 2 metre screen as the operator sees it, to the character.
TEST_F(ReferenceScreens, TwoMetreBandScreenGolden) {
  terminal.then([this] {
    EXPECT_EQ(terminal.screen_text(),
              "                                  2 METER BAND                             1/88\n"
              "\n"
              "              CODE                               VOICE\n"
              "\n"
              "NOVICE        Not Available                      Not Available\n"
              "\n"
              "TECHNICIAN    144.0 to 148.0 MHz                 144.1 to 148.0 MHz\n"
              "\n"
              "GENERAL       144.0 to 148.0 MHz                 144.1 to 148.0 MHz\n"
              "\n"
              "ADVANCED      144.0 to 148.0 MHz                 144.1 to 148.0 MHz\n"
              "\n"
              "EXTRA         144.0 to 148.0 MHz                 144.1 to 148.0 MHz\n"
              "\n"
              "EMMISSIONS ALLOWED                                                  LIMITATIONS\n"
              "\n"
              "144.0 to 148.0 MHz - A1A.                                               NONE\n"
              "144.1 to 148.0 MHz - N0N,A2A,A2B,A3E,A3C,A3F,F1B,F2B,F3E,G3E,F3C,F3F,\n"
              "                     F3E,G3E,F3C,F3F.                                   NONE\n"
              "\n"
              "\n"
              "Press L for limitations or E for emissions designators or -\n"
              "Press any key to continue...\n"
              "\n"
              "\n");
    // The whole of row 1 is a reverse-video bar; the headings are blue, the rest normal.
    EXPECT_EQ(terminal.row_colors(1), "1-80:0/7");
    EXPECT_EQ(terminal.row_colors(3), "1-14:7/0 15-18:1/0 19-49:7/0 50-54:1/0 55-80:7/0");
    EXPECT_EQ(terminal.row_colors(15), "1-18:1/0 19-68:7/0 69-79:1/0 80-80:7/0");
    for (int row : {5, 19, 22, 23, 24}) EXPECT_EQ(terminal.row_colors(row), "1-80:7/0") << row;
  });
  terminal.press("Enter");
  show_frequency_allocations(console, "2");
  EXPECT_TRUE(terminal.script_done());
}

// Each Alt key of the help menu names a band code, and the code opens the screen with that
// title at its column.
TEST_F(ReferenceScreens, EveryHelpMenuAltKeyOpensItsBandScreen) {
  struct Case {
    const char* key;
    int scan_code;
    const char* code;
    const char* title;
    int column;
  };
  const Case cases[] = {
      {"Alt+A", 30, "23", "23 CENTIMETER BAND", 32}, {"Alt+B", 48, "33", "33 CENTIMETER BAND", 32},
      {"Alt+C", 46, "70", "70 CENTIMETER BAND", 32}, {"Alt+D", 32, "1.25", "1.25 METER BAND", 33},
      {"Alt+E", 18, "2", "2 METER BAND", 35},        {"Alt+F", 33, "6", "6 METER BAND", 35},
      {"Alt+G", 34, "10", "10 METER BAND", 34},      {"Alt+H", 35, "12", "12 METER BAND", 34},
      {"Alt+I", 23, "15", "15 METER BAND", 34},      {"Alt+J", 36, "20", "20 METER BAND", 34},
      {"Alt+K", 37, "30", "30 METER BAND", 34},      {"Alt+L", 38, "40", "40 METER BAND", 34},
      {"Alt+M", 50, "80", "80 METER BAND", 34},      {"Alt+N", 49, "160", "160 METER BAND", 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto code = allocation_band_code(keys::extended(c.scan_code));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, c.code);
    const std::string title(c.title);
    terminal.then([&] {
      EXPECT_EQ(terminal.text_at(1, c.column, static_cast<int>(title.size())), title);
      EXPECT_EQ(terminal.text_at(1, 76, 5), "1/88 ");
      EXPECT_EQ(terminal.row_colors(1), "1-80:0/7");
      EXPECT_EQ(terminal.text_at(22, 1, 59),
                "Press L for limitations or E for emissions designators or -");
    });
    terminal.press("Space");
    show_frequency_allocations(console, *code);
    EXPECT_TRUE(terminal.script_done());
  }
  EXPECT_FALSE(allocation_band_code("E").has_value());
  EXPECT_FALSE(allocation_band_code(keys::extended(keys::kScanF1)).has_value());
}

TEST_F(ReferenceScreens, BandScreenKeysLeadToTheNotesOrBack) {
  struct Case {
    const char* keys;
    std::vector<std::string> titles;  // the screen shown at each key
  };
  const std::vector<std::string> notes{"10 METER BAND", "LIMITATIONS of EMMISSIONS"};
  const std::vector<std::string> designators{
      "10 METER BAND", "EMMISSIONS DESIGNATORS - 1st Character",
      "EMMISSIONS DESIGNATORS - 2nd Character", "EMMISSIONS DESIGNATORS - 3rd Character"};
  const Case cases[] = {
      {"l Enter", notes},
      {"L E", notes},  // "E" on the limitations screen only returns
      {"e Space x Enter", designators},
      {"E E E L", designators},
      {"Enter", {"10 METER BAND"}},
      {"Space", {"10 METER BAND"}},
      {"x", {"10 METER BAND"}},
      {"Alt+L", {"10 METER BAND"}},
      {"Up", {"10 METER BAND"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(titles_seen(c.keys, [this] { show_frequency_allocations(console, "10"); }), c.titles);
  }
}

TEST_F(ReferenceScreens, UnknownBandCodeShowsNothingAndAsksForNoKey) {
  show_frequency_allocations(console, "17");
  EXPECT_TRUE(console.grid() == Grid{});  // nothing drawn, and no key asked for
}

TEST_F(ReferenceScreens, AbbreviationPagesTurnOnAnyKeyAfterDroppingATypedAheadKey) {
  const auto page_one = [this] {
    EXPECT_EQ(terminal.text_at(1, 29, 23), " SECTION ABBREVIATIONS ");
    EXPECT_EQ(terminal.text_at(3, 1, 6), "CANADA");
    EXPECT_EQ(terminal.cell(3, 1).fg, 15);
    EXPECT_EQ(terminal.cell(4, 1).fg, 7);
    EXPECT_EQ(terminal.text_at(23, 1, 29), "Press any key to continue ...");
  };
  const auto page_two = [this] {
    EXPECT_EQ(terminal.text_at(3, 4, 23), "ROCKY MOUNTAIN DIVISION");
    EXPECT_EQ(terminal.cell(3, 4).fg, 15);
    EXPECT_EQ(terminal.text_at(23, 48, 18), "WV - West Virginia");
  };
  // "a" was typed while page 1 was drawn: it is dropped and "b" turns the page. On page 2 no
  // key is waiting; the cursor key turns it.
  terminal.press("a").then(page_one).press("b");
  terminal.wait(std::chrono::milliseconds(1)).then(page_two).press("Up");
  show_section_abbreviations(console);
  EXPECT_TRUE(terminal.script_done());
  EXPECT_EQ(terminal.text_at(1, 1, 3), "\u2550\u2550\u2550");
  EXPECT_EQ(terminal.text_at(1, 78, 2), "\u2550\u2550");
}

// Only a key already waiting when a page is drawn is dropped: "a", pressed 30 ms after page 1
// appeared, turns it; "b", waiting when page 2 appears, is dropped and "c" turns page 2.
TEST_F(ReferenceScreens, AKeyTypedJustAfterAnAbbreviationPageIsDrawnIsKept) {
  terminal.then([this] { EXPECT_EQ(terminal.text_at(3, 1, 6), "CANADA"); });
  terminal.after(std::chrono::milliseconds(30)).press("a").press("b");
  terminal.after(std::chrono::milliseconds(30)).then([this] {
    EXPECT_EQ(terminal.text_at(3, 4, 23), "ROCKY MOUNTAIN DIVISION");
  });
  terminal.press("c");
  try {
    show_section_abbreviations(console);
  } catch (const ScriptEnded&) {
    ADD_FAILURE() << "a key was dropped: the pages asked for more keys than were typed";
  }
  EXPECT_TRUE(terminal.script_done());
}

TEST_F(ReferenceScreens, F1PressedOnTheAbbreviationPagesWaitsUntilItIsOnAgain) {
  int help_opened = 0;
  console.install_hot_key(HotKey::F1, [&] { ++help_opened; });
  console.hot_key_on(HotKey::F1);
  terminal.wait(std::chrono::milliseconds(1)).press("F1").then([&] {
    EXPECT_EQ(help_opened, 0);
    EXPECT_EQ(terminal.text_at(3, 1, 6), "CANADA");  // F1 did not turn the page
  });
  terminal.press("x").wait(std::chrono::milliseconds(1)).press("F1 Enter");
  show_section_abbreviations(console);
  EXPECT_TRUE(terminal.script_done());
  EXPECT_EQ(help_opened, 0);

  console.hot_key_on(HotKey::F1);
  terminal.wait(std::chrono::milliseconds(1));
  console.poll_key();
  EXPECT_EQ(help_opened, 1);
}

}  // namespace
}  // namespace qvlox
