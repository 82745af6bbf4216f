// The screen model, input rules and hot keys of Console, through a fake terminal.

#include "shared/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake_terminal.hpp"
#include "platform/test_platform.hpp"
#include "shared/keys.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {

struct ConsoleFixture : ::testing::Test {
  FakeTerminal terminal;
  CapturePrinter printer;
  Console console{terminal, printer};
};

TEST_F(ConsoleFixture, RowFilledToColumn80ThenEndedMakesNoEmptyRow) {
  console.move_cursor(23, 1);
  console.put_text({std::string(80, 'x')}, true);
  EXPECT_EQ(console.cursor_row(), 24);
  EXPECT_EQ(console.cursor_column(), 1);
  EXPECT_EQ(console.text_at(23, 80, 1), "x");
  EXPECT_EQ(console.text_at(24, 1, 1), " ");
}

TEST_F(ConsoleFixture, CharacterAfterColumn80GoesToNextRow) {
  console.move_cursor(5, 79);
  console.put_text({"abc"}, false);
  EXPECT_EQ(console.text_at(5, 79, 2), "ab");
  EXPECT_EQ(console.text_at(6, 1, 1), "c");
  EXPECT_EQ(console.cursor_column(), 2);
}

TEST_F(ConsoleFixture, LineEndOnRow24ScrollsRowsOneTo24Only) {
  console.put_at(1, 1, {"top"});
  console.put_at(2, 1, {"second"});
  console.put_at(24, 1, {"bottom"});
  console.put_text({}, true);
  EXPECT_EQ(console.text_at(1, 1, 6), "second");
  EXPECT_EQ(console.text_at(23, 1, 6), "bottom");
  EXPECT_EQ(console.text_at(24, 1, 6), "      ");
  EXPECT_EQ(console.cursor_row(), 24);
  EXPECT_EQ(console.cell(25, 1), Cell{});
}

TEST_F(ConsoleFixture, ColoursAndOneArgumentFormKeepsBackground) {
  console.set_color(0, 7);
  console.set_color(15);
  console.put_at(3, 3, {"A"});
  EXPECT_EQ(console.cell(3, 3), (Cell{'A', 15, 7}));
  console.set_color(7, 0);
  console.clear_screen();
  EXPECT_EQ(console.cell(3, 3), (Cell{' ', 7, 0}));
  EXPECT_EQ(console.cursor_row(), 1);
}

TEST_F(ConsoleFixture, ItemsNumbersSpacesAndTabs) {
  console.put_at(2, 1, {"N", 12, spaces(2), -3, tab_to(20), "T"});
  EXPECT_EQ(console.text_at(2, 1, 21), "N 12   -3          T ");
  // tab_to a column already passed starts a new row first
  console.put_at(4, 30, {tab_to(10), "x"});
  EXPECT_EQ(console.text_at(5, 10, 1), "x");
  EXPECT_EQ(console.text_at(5, 1, 9), "         ");
}

TEST_F(ConsoleFixture, InputLineKinds) {
  terminal.line("  a, \"b\" ").line("  \"x, y  z\"  ").line("  plain  ").line("").line("7.5");
  console.move_cursor(1, 1);
  EXPECT_EQ(console.input_line("", InputKind::raw_line), "  a, \"b\" ");
  EXPECT_EQ(console.input_line("Q? ", InputKind::text_item), "x, y  z");
  EXPECT_EQ(console.text_at(2, 1, 3), "Q? ");
  EXPECT_EQ(console.input_line("", InputKind::text_item), "plain");
  EXPECT_EQ(console.input_number(""), 0.0f);
  EXPECT_EQ(console.input_number(""), 7.5f);
  EXPECT_EQ(console.cursor_row(), 6);
  EXPECT_EQ(console.cursor_column(), 1);
}

TEST_F(ConsoleFixture, RedoFromStartForTwoItemsOrNoNumber) {
  terminal.line("1,2").line("abc").line("a,b").line("42");
  console.move_cursor(1, 1);
  EXPECT_EQ(console.input_number("N? "), 42.0f);
  EXPECT_EQ(console.text_at(1, 1, 6), "N? 1,2");
  EXPECT_EQ(console.text_at(3, 1, 15), "Redo from start");
  EXPECT_EQ(console.text_at(4, 1, 6), "N? abc");
  EXPECT_EQ(console.text_at(6, 1, 15), "Redo from start");
  terminal.line("a,b").line("ok");
  console.move_cursor(12, 1);
  EXPECT_EQ(console.input_line("", InputKind::text_item), "ok");
  EXPECT_EQ(console.text_at(14, 1, 15), "Redo from start");
}

TEST_F(ConsoleFixture, BackspaceEditsTheLineAcrossTheRowEnd) {
  terminal.type("abc").press("Backspace").type("d").press("Enter");
  console.move_cursor(3, 78);
  EXPECT_EQ(console.input_line("", InputKind::raw_line), "abd");
  EXPECT_EQ(console.text_at(3, 78, 3), "abd");
  terminal.type("xyz").press("Backspace Backspace Enter");
  console.move_cursor(5, 79);
  EXPECT_EQ(console.input_line("", InputKind::raw_line), "x");
  EXPECT_EQ(console.text_at(5, 79, 2), "x ");
}

// A field of 5 cells at column 10, "[" before it and "]" after it, holding the lead "K": a line
// longer than the field shows its last 5 characters, and Backspace brings the earlier ones
// back into sight; the cursor never leaves the field and its bracket.
TEST_F(ConsoleFixture, InputFieldShowsTheEndOfALongLineInsideTheField) {
  console.put_at(4, 9, {"[K", spaces(4), "]-"});
  std::vector<std::string> shown;
  terminal.type("1234567");
  terminal.then([&] { shown.push_back(console.text_at(4, 9, 8)); });
  terminal.press("Backspace Backspace Backspace");
  terminal.then([&] { shown.push_back(console.text_at(4, 9, 8)); });
  terminal.press("Backspace Backspace Backspace");
  terminal.then([&] {
    shown.push_back(console.text_at(4, 9, 8));
    EXPECT_EQ(console.cursor_column(), 12);
  });
  terminal.type("abcdefgh").press("Enter");
  EXPECT_EQ(console.input_field(4, 10, 5, "K"), "1abcdefgh");
  EXPECT_EQ(shown, (std::vector<std::string>{"[34567]-", "[K1234]-", "[K1   ]-"}));
  EXPECT_EQ(console.text_at(4, 9, 8), "[defgh]-");
  EXPECT_EQ(console.text_at(5, 1, 80), std::string(80, ' '));
}

// A console with F1 on and "text" in colours 14 on 1 at row 5, which the end of the program
// must blank; F1's handler counts its runs and, with F1::quits, asks for the end.
struct EndingConsole {
  enum class F1 { runs, quits };
  explicit EndingConsole(F1 f1) {
    console.install_hot_key(HotKey::F1, [this, f1] {
      ++runs;
      if (f1 == F1::quits) console.request_quit();
    });
    console.hot_key_on(HotKey::F1);
    console.set_color(14, 1);
    console.put_at(5, 1, {"text"});
  }
  FakeTerminal terminal;
  CapturePrinter printer;
  Console console{terminal, printer};
  int runs = 0;
};

// `read` ends the program with status 0 rather than return.
void expect_exit_0(const std::function<void()>& read) {
  try {
    read();
    ADD_FAILURE() << "the read returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
}

TEST_F(ConsoleFixture, HotKeysNotEnabledOnAndStopped) {
  int runs = 0;
  console.install_hot_key(HotKey::F1, [&] { ++runs; });
  terminal.press("F1");
  EXPECT_EQ(console.poll_key(), keys::extended(59));  // not enabled: an ordinary key

  console.hot_key_on(HotKey::F1);
  terminal.press("F1 x");
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(console.poll_key(), "x");

  console.hot_key_stop(HotKey::F1);
  terminal.press("F1 F1 y");
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(console.poll_key(), "");
  EXPECT_EQ(runs, 1);
  console.hot_key_on(HotKey::F1);  // the remembered press runs once
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(console.poll_key(), "y");
  EXPECT_EQ(runs, 2);
}

TEST_F(ConsoleFixture, HotKeyDuringInputLineRunsAfterEnter) {
  int runs = 0;
  console.install_hot_key(HotKey::F2, [&] { ++runs; });
  console.hot_key_on(HotKey::F2);
  terminal.type("ab").press("F2").type("c").press("Enter");
  console.move_cursor(1, 1);
  const std::string line = console.input_line("", InputKind::raw_line);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(runs, 1);
}

TEST_F(ConsoleFixture, HandlerKeyIsStoppedWhileItRuns) {
  int runs = 0;
  console.install_hot_key(HotKey::F1, [&] {
    if (++runs > 1) return;
    terminal.press("F1");
    EXPECT_EQ(console.poll_key(), "");  // remembered, not run inside itself
    EXPECT_EQ(runs, 1);
  });
  console.hot_key_on(HotKey::F1);
  terminal.press("F1");
  console.poll_key();
  EXPECT_EQ(runs, 2);  // the press made during the handler runs after it returned
}

// A handler that switches its own key on again (as a redraw of the contest screen does)
// still does not run inside itself; a handler that leaves for good can run again later.
TEST_F(ConsoleFixture, HandlerTurningItsOwnKeyOnDoesNotRunInsideItself) {
  int depth = 0;
  int deepest = 0;
  int runs = 0;
  console.install_hot_key(HotKey::F1, [&] {
    ++runs;
    ++depth;
    deepest = std::max(deepest, depth);
    if (runs == 1) {
      terminal.press("F1");
      EXPECT_EQ(console.poll_key(), "");
      console.hot_key_on(HotKey::F1);
      console.put_at(1, 1, {"step"});
      EXPECT_EQ(runs, 1);
    }
    --depth;
    if (runs == 2) throw std::runtime_error("leaves for good");
  });
  console.hot_key_on(HotKey::F1);
  terminal.press("F1");
  EXPECT_THROW(console.poll_key(), std::runtime_error);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(deepest, 1);
  depth = 0;
  console.hot_key_on(HotKey::F1);
  terminal.press("F1");
  console.poll_key();
  EXPECT_EQ(runs, 3);
}

// The break key ends the program at each of the console's key waits, with the screen blanked in
// colours 7 on 0, and a hot key pressed during a typed line does not run on the way out.
TEST(ConsoleBreakKey, EndsTheProgramAtEveryKeyWait) {
  struct Wait {
    std::string name;
    std::string keys_before;  // key names typed before Ctrl+C
    std::function<void(Console&)> wait;
  };
  const std::vector<Wait> waits = {
      {"poll_key", "", [](Console& c) { c.poll_key(); }},
      {"wait_key", "", [](Console& c) { c.wait_key(); }},
      {"discard_waiting_key", "", [](Console& c) { c.discard_waiting_key(); }},
      {"input_line", "a b F1", [](Console& c) { c.input_line("? ", InputKind::raw_line); }},
      {"input_number", "4 Backspace F1", [](Console& c) { c.input_number("? "); }},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.name);
    EndingConsole ending(EndingConsole::F1::runs);
    Console& console = ending.console;
    ending.terminal.press(w.keys_before).press("Ctrl+C");
    expect_exit_0([&] { w.wait(console); });
    EXPECT_TRUE(ending.terminal.script_done());
    EXPECT_EQ(ending.runs, 0);
    EXPECT_EQ(console.cell(5, 1), (Cell{' ', 7, 0}));
    console.put_at(6, 1, {"x"});  // the colours in force afterwards
    EXPECT_EQ(console.cell(6, 1), (Cell{'x', 7, 0}));
  }
}

// A quit asked for by a hot key's handler: poll_key and discard_waiting_key report it and
// read no further key; the reads that must return a key or a line end the program instead, as
// the break key does. Either way the screen is left blank in colours 7 on 0.
TEST(ConsoleQuit, AQuitIsReportedByThePollsAndEndsTheOtherReads) {
  struct Read {
    const char* name;
    const char* keys_before;  // before the key that is never read
    std::function<void(Console&)> read;
    bool reported;
  };
  const std::vector<Read> reads = {
      {"poll_key", "F1",
       [](Console& c) {
         EXPECT_EQ(c.poll_key(), "");
         EXPECT_EQ(c.poll_key(), "");  // asked again, still nothing is read
       },
       true},
      {"discard_waiting_key", "F1", [](Console& c) { c.discard_waiting_key(); }, true},
      {"wait_key", "F1", [](Console& c) { c.wait_key(); }, false},
      {"input_line", "F1 a Enter", [](Console& c) { c.input_line("? ", InputKind::raw_line); },
       false},
      {"input_field", "F1 a Enter", [](Console& c) { c.input_field(3, 2, 5); }, false},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    EndingConsole ending(EndingConsole::F1::quits);
    Console& console = ending.console;
    ending.terminal.press(r.keys_before).type("x");
    if (r.reported) {
      r.read(console);
    } else {
      expect_exit_0([&] { r.read(console); });
    }
    EXPECT_TRUE(console.quit_requested());
    EXPECT_EQ(ending.runs, 1);
    EXPECT_EQ(ending.terminal.unread_script(), "x");
    EXPECT_EQ(console.cell(5, 1), (Cell{' ', 7, 0}));
  }
}

TEST_F(ConsoleFixture, ScriptRunningOutEndsTheRun) {
  EXPECT_THROW(console.poll_key(), ScriptEnded);
}

}  // namespace
}  // namespace qvlox
