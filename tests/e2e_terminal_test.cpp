// The real programs on a real terminal: each runs in a private tmux server, 80 x 25, with a
// data home in a temporary folder; keys go in with send-keys and the screen comes back with
// capture-pane. Every wait polls the screen against a deadline.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "board/board_options.hpp"
#include "log/log_options.hpp"
#include "platform/options.hpp"
#include "reporter/reporter_options.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/version.hpp"
#include "tests/pdf_test_kit.hpp"
#include "tests/processes.hpp"
#include "tests/record_builder.hpp"
#include "tests/tmux_terminal.hpp"

namespace qvlox {
namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(20);

// Whether terminal output selects bold (1) or bright white (97) in one of its SGR sequences.
bool sets_bright(const std::string& output) {
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    std::size_t end = output.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || output[end] != 'm') continue;
    const std::string params = std::string(";").append(output, at + 2, end - at - 2).append(";");
    if (params.find(";1;") != std::string::npos || params.find(";97;") != std::string::npos) {
      return true;
    }
  }
  return false;
}

class TerminalEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::have_tmux()) << "tmux is not installed: tools/deps installs it";
    std::string pattern = (fs::temp_directory_path() / "qvlox-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    socket_ = "qvlox-e2e-" + std::to_string(getpid()) + "-" + dir_.filename().string();
  }

  void TearDown() override {
    if (dir_.empty()) return;
    tmux("kill-server");
    fs::remove_all(dir_);
  }

  std::string tmux(const std::string& args) {
    return testing::shell_output("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + args +
                                 " 2>/dev/null");
  }

  // Starts `program` in an 80 x 25 pane, with `environment` (NAME=VALUE words) added to its
  // environment. When it ends, the pane shows its exit status and whether the terminal modes
  // are back to normal (line editing and echo on).
  void start(const std::string& program, const std::string& options = "",
             const std::string& environment = "") {
    std::string binary = std::string(QVLOX_BINARY_DIR) + "/" + program;
    ASSERT_TRUE(fs::exists(binary)) << binary;
    fs::create_directories(dir_ / "home");
    testing::write_run_script(dir_ / "run.sh", "sh -c 'echo $$ > \"$0/pid\"; exec env " +
                                                   environment + " \"$1\" --home \"$0/home\" " +
                                                   options + "' '" + dir_.string() + "' '" +
                                                   binary + "'");
    testing::run_in_pane([this](const std::string& args) { return tmux(args); },
                         "env LC_ALL=C.UTF-8 sh " + (dir_ / "run.sh").string());
  }

  std::string screen() { return tmux("capture-pane -p -t qv"); }

  // The printer command the program started has ended with it.
  void expect_printer_command_ended() {
    const pid_t command = command_pid();
    ASSERT_GT(command, 0);
    EXPECT_FALSE(testing::process_running(command)) << "the printer command outlived reporter";
  }

  // log past its title and the clock check, then `answers` (send-keys words) to the first
  // questions of its setup.
  void past_the_title(const std::string& answers) {
    wait_for("ZEPHYRQUILLBINDER");
    tmux("send-keys -t qv Space");
    wait_for("Are these correct");
    tmux("send-keys -t qv " + answers);
  }

  // log from the call sign question of a new log to the contest screen: K1ABC's sprint with
  // an RST exchange, on 20 m CW.
  void sprint_to_contest_screen() {
    wait_for("Enter your call sign");
    tmux("send-keys -t qv k1abc Enter");
    wait_for("Enter the name of the contest");
    tmux("send-keys -t qv sprint Enter");
    wait_for("2nd piece");
    tmux("send-keys -t qv rst Enter");
    wait_for("3rd piece");
    tmux("send-keys -t qv Enter");
    wait_for("same station");
    tmux("send-keys -t qv y j 2");
    wait_for("CALL SIGN:");
  }

  // reporter past its title and printer check to its menu.
  void to_reporter_menu() {
    wait_for("PRINT PROGRAM");
    tmux("send-keys -t qv Space");
    wait_for("Make sure the printer is on");
    tmux("send-keys -t qv Space");
    wait_for("Make your selection");
  }

  // Polls the screen until `pattern` shows; the screen as last seen.
  std::string wait_for(const std::string& pattern) {
    return wait_until(pattern, [&](const std::string& shown) {
      return shown.find(pattern) != std::string::npos;
    });
  }

  // Polls the screen until `shows` holds for it; the screen as last seen.
  std::string wait_until(const std::string& what,
                         const std::function<bool(const std::string&)>& shows) {
    auto deadline = std::chrono::steady_clock::now() + kDeadline;
    std::string shown;
    while (std::chrono::steady_clock::now() < deadline) {
      shown = screen();
      if (shows(shown)) return shown;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "\"" << what << "\" never showed; the screen:\n" << shown;
    return shown;
  }

  pid_t program_pid() {
    std::ifstream in(dir_ / "pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  // After the program has ended: the terminal is back as it was.
  void expect_restored(const std::string& ended_line) {
    std::string shown = wait_for(ended_line);
    EXPECT_NE(shown.find("modes=normal"), std::string::npos) << shown;
    EXPECT_EQ(tmux("display -p -t qv '#{alternate_on}'"), "0\n") << "still on the full screen";
    EXPECT_EQ(tmux("display -p -t qv '#{cursor_flag}'"), "1\n") << "cursor left hidden";
    pid_t pid = program_pid();
    ASSERT_GT(pid, 0);
    EXPECT_NE(kill(pid, 0), 0) << "the program is still running";
  }

  // A saved log of `count` contacts on drive A of the home: more than a printer pipe holds
  // once printed.
  void write_log_on_drive_a(int count) {
    const fs::path drive = dir_ / "home" / "A";
    fs::create_directories(drive);
    std::ofstream contacts(drive / std::string(kContactFile), std::ios::binary);
    for (int i = 1; i <= count; ++i) {
      contacts << testing::contact_bytes(
          {"W1" + std::to_string(i), "20 Mtr", "CW", "15 Jun 24", "14:03:00L", "599", ""}, i);
    }
    SetupRecord setup;
    setup.operator_call = "K1ABC";
    setup.contest_name = "SPRINT";
    setup.exch2_name = "RST";
    setup.year = "2024";
    setup.print_while_logging = "N";
    setup.same_station_rule = "Y";
    std::ofstream(drive / std::string(kSetupFile), std::ios::binary) << encode(setup);
  }

  // A named pipe for the printer. A reader the test holds is opened close-on-exec, so that
  // neither tmux nor the program holds it too.
  fs::path printer_pipe() {
    fs::path fifo = dir_ / "printer.fifo";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
  }

  // Reads `count` bytes from the non-blocking `fd`, polling against the deadline.
  static std::string read_bytes(int fd, std::size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      struct pollfd polled = {fd, POLLIN, 0};
      if (::poll(&polled, 1, 50) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // The printer command of the tests that watch it: it writes its process id to a file, then
  // takes no byte.
  static constexpr const char* kIdleCommand =
      "--printer \"|echo \\$\\$ > $0/command.pid; exec sleep 1000\"";
  pid_t command_pid() { return testing::pid_written_to((dir_ / "command.pid").string()); }

  fs::path dir_;
  std::string socket_;
};

TEST_F(TerminalEndToEnd, LogShowsItsTitleAndCtrlCEndsItWithTheTerminalRestored) {
  start("log");
  std::string shown = wait_for("ZEPHYRQUILLBINDER");
  EXPECT_NE(shown.find("QVLOX"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Version C.4"), std::string::npos) << shown;
  // Code page 437 box lines come out as their Unicode characters.
  EXPECT_NE(shown.find("\u2554\u2550"), std::string::npos) << shown;  // ╔═
  // The title box is bright: bright white, or white with bold where 8 colours are all.
  std::string coloured = tmux("capture-pane -p -e -t qv");
  std::size_t title = coloured.find("ZEPHYRQUILLBINDER");
  ASSERT_NE(title, std::string::npos);
  std::size_t line_start = coloured.rfind('\n', title);
  std::string line = coloured.substr(line_start == std::string::npos ? 0 : line_start + 1,
                                     title - (line_start == std::string::npos ? 0 : line_start));
  EXPECT_TRUE(sets_bright(line)) << line;
  EXPECT_EQ(tmux("display -p -t qv '#{alternate_on}'"), "1\n");

  tmux("send-keys -t qv C-c");
  expect_restored("ENDED status=");
}

TEST_F(TerminalEndToEnd, ReporterShowsItsTitleAndCtrlCEndsItWithTheTerminalRestored) {
  start("reporter");
  std::string shown = wait_for("PRINT PROGRAM");
  EXPECT_NE(shown.find("ZEPHYRQUILLBINDER"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Version B.8"), std::string::npos) << shown;
  tmux("send-keys -t qv C-c");
  expect_restored("ENDED status=");
}

TEST_F(TerminalEndToEnd, TerminationSignalEndsTheProgramWithTheTerminalRestored) {
  start("log");
  wait_for("ZEPHYRQUILLBINDER");
  pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  expect_restored("ENDED status=143");
}

TEST_F(TerminalEndToEnd, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
  start("log");
  wait_for("ZEPHYRQUILLBINDER");
  tmux("resize-window -t qv -x 70 -y 25");
  std::string shown = wait_for("at least 80 x 25");
  EXPECT_EQ(shown.find("ZEPHYRQUILLBINDER"), std::string::npos) << shown;
  tmux("resize-window -t qv -x 80 -y 25");
  shown = wait_for("ZEPHYRQUILLBINDER");  // drawn again whole
  EXPECT_NE(shown.find("Version C.4"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("at least 80 x 25"), std::string::npos) << shown;
}

// The notice is a key wait like any other: Ctrl+C there ends either program.
TEST_F(TerminalEndToEnd, CtrlCAtTheSmallTerminalNoticeEndsEitherProgram) {
  for (const std::string program : {"log", "reporter"}) {
    SCOPED_TRACE(program);
    start(program);
    wait_for("ZEPHYRQUILLBINDER");
    tmux("resize-window -t qv -x 70 -y 20");
    wait_for("at least 80 x 25");
    tmux("send-keys -t qv C-c");
    expect_restored("ENDED status=0 ");
  }
}

// LINES and COLUMNS left in the environment (by a shell, or a script that ran in another
// window) do not count: the terminal's real size does.
TEST_F(TerminalEndToEnd, LinesAndColumnsInTheEnvironmentDoNotHideTheScreen) {
  start("log", "", "LINES=20 COLUMNS=70");
  std::string shown = wait_for("ZEPHYRQUILLBINDER");
  EXPECT_EQ(shown.find("at least 80 x 25"), std::string::npos) << shown;
  tmux("resize-window -t qv -x 75 -y 25");
  wait_for("(it is 75 x 25 now)");
}

// In a window narrower than the notice, the notice is folded at its blanks to fit the width.
TEST_F(TerminalEndToEnd, TheSmallTerminalNoticeFitsANarrowWindow) {
  start("log");
  wait_for("ZEPHYRQUILLBINDER");
  for (int width : {40, 12}) {
    SCOPED_TRACE(width);
    const std::string size = std::to_string(width) + " x 25";
    tmux("resize-window -t qv -x " + std::to_string(width) + " -y 25");
    const std::string notice =
        "Please make this terminal at least 80 x 25 (it is " + size + " now).";
    // The words on the screen, rows joined by single blanks: the whole notice.
    wait_until(notice, [&](const std::string& shown) {
      std::string words;
      std::istringstream in(shown);
      for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
      return words == notice;
    });
  }
}

// A terminal type that cannot move the cursor is refused as an unknown one is: a message on
// standard error, status 1, the terminal as it was.
TEST_F(TerminalEndToEnd, TerminalTypeWithoutCursorMovesIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"dumb", "log: cannot use the terminal type dumb: it cannot move the cursor"},
      {"no-such-terminal", "log: cannot use the terminal type no-such-terminal"},
  };
  for (const auto& [term, message] : cases) {
    SCOPED_TRACE(term);
    start("log", "", "TERM=" + term);
    expect_restored("ENDED status=1 ");
    std::string shown = screen();
    EXPECT_EQ(shown.substr(0, shown.find('\n')), message) << shown;
  }
}

// A run-time error that reporter does not handle (a printer that cannot be opened) ends it
// with the terminal restored first, then the error on standard error: the message is still
// there on the normal screen after the full-screen display has gone.
TEST_F(TerminalEndToEnd, ReporterPrinterFaultIsReportedAfterTheTerminalIsRestored) {
  start("reporter", "--printer \"$0/no-such-folder/PRINTER.PRN\"");
  wait_for("PRINT PROGRAM");
  tmux("send-keys -t qv x");
  wait_for("Make sure the printer is on");
  tmux("send-keys -t qv x");
  expect_restored("ENDED status=1 ");
  std::string shown = screen();
  EXPECT_NE(shown.find("reporter: error 25: " + std::string(error_meaning(25))), std::string::npos)
      << shown;
}

// The options that end a program before the terminal is opened.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// `program` of the build run with `args`, and before it `environment` ("NAME=VALUE ...").
Outcome run_binary(const std::string& program, const std::string& args,
                   const std::string& environment = {}) {
  std::string base = fs::temp_directory_path() / ("qvlox-app-" + std::to_string(getpid()));
  // A deadline, so that a program that goes on running (a board that serves) fails the test.
  std::string command = "env " + environment + " timeout 60 " + std::string(QVLOX_BINARY_DIR) +
                        "/" + program + " " + args + " >" + base + ".out 2>" + base +
                        ".err </dev/null";
  int raw = std::system(command.c_str());
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return text;
  };
  return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(base + ".out"),
                 slurp(base + ".err")};
}

// Every program as GNU programs are: --version with the licence, --help ending with where to
// report bugs, and a bad option said in one line with where to find help, under the name the
// program was started by.
TEST(ProgramOptions, VersionHelpAndBadOptions) {
  struct Case {
    std::string program;
    std::string usage;  // --help's text; empty: checked by its first and last lines only
    std::string bad;    // a bad option
    std::string error;  // its message
  };
  const std::vector<Case> cases = {
      {"log", log_usage(), "--drive=E=/tmp",
       "bad value \"E=/tmp\" for --drive: give X=DIR with X one of A, B, C, D"},
      {"reporter", reporter_usage(), "--colour", "unknown option \"--colour\""},
      {"qvlox-board", board_usage(), "--listen", "option --listen needs a value"},
      {"qvlox-prn2pdf", "", "--size", "unknown option \"--size\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Outcome version = run_binary(c.program, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out,
              c.program + " (qvlox) " + std::string(kQvloxVersion) +
                  "\n"
                  "Copyright (C) 2026-2027 the qvlox developers.\n"
                  "License GPL-3.0-or-later: GNU GPL version 3 or later "
                  "<https://gnu.org/licenses/gpl.html>.\n"
                  "This is free software: you are free to change and redistribute it.\n"
                  "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(version.err, "");

    Outcome help = run_binary(c.program, "--help");
    EXPECT_EQ(help.status, 0);
    if (!c.usage.empty()) {
      EXPECT_EQ(help.out, c.usage);
    }
    EXPECT_TRUE(help.out.starts_with("Usage: " + c.program + " ")) << help.out;
    EXPECT_TRUE(help.out.ends_with("\nReport bugs to: <qvlox@example.org>\n")) << help.out;
    EXPECT_EQ(help.err, "");

    Outcome bad = run_binary(c.program, c.bad);
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, c.program + ": " + c.error + "\nTry '" + c.program + " --help'.\n");
  }
}

// A radio asked for where Hamlib cannot be loaded (the package that Recommends it left out)
// ends the log at start with the library and its package named; no --help would mend that.
TEST(ProgramOptions, ARadioWithoutHamlibNamesThePackageThatGivesIt) {
  const fs::path home = fs::temp_directory_path() / ("qvlox-hamlib-" + std::to_string(getpid()));
  fs::create_directories(home);
  const std::string missing = (home / "libhamlib.so.4").string();
  struct Case {
    std::string args;
    std::string environment;
    std::string source;
  };
  for (const Case& c : {Case{"--rig 1", "", "--rig"}, Case{"--rig list", "", "--rig"},
                        Case{"", "QVLOX_RIG=rigctld:127.0.0.1:4532", "QVLOX_RIG"}}) {
    SCOPED_TRACE(c.args + c.environment);
    const Outcome outcome = run_binary("log", "--home " + home.string() + " " + c.args,
                                       "QVLOX_HAMLIB=" + missing + " " + c.environment);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "log: " + c.source + ": the Hamlib library cannot be loaded (" +
                               missing +
                               ": cannot open shared object file: No such file or directory); "
                               "the radio needs it: install the Debian package libhamlib4, or "
                               "start without " +
                               c.source + "\n");
  }
  // Nothing of the log was made.
  EXPECT_TRUE(fs::is_empty(home));
  fs::remove_all(home);
}

// A drive folder of the log given as a peer too is refused before the terminal is opened.
TEST(ProgramOptions, ALogsOwnDriveFolderAsAPeerIsRefused) {
  const fs::path home = fs::temp_directory_path() / ("qvlox-peer-" + std::to_string(getpid()));
  const fs::path drive = home / "TENT1";
  fs::create_directories(drive);
  const Outcome outcome =
      run_binary("log", "--home " + home.string() + " --drive C=" + drive.string() + " --peer " +
                            (home / "." / "TENT1").string());
  fs::remove_all(home);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "log: the peer folder " + (home / "." / "TENT1").string() +
                             " is the folder of drive C:, " + drive.string() +
                             ": a station is not its own peer\n");
}

// A peers folder that is a file is refused by every program that takes one, before the
// terminal is opened or the board serves: else the other stations would be left out unsaid.
TEST(ProgramOptions, APeersFolderThatIsAFileIsRefusedByEveryProgram) {
  const fs::path home = fs::temp_directory_path() / ("qvlox-peers-" + std::to_string(getpid()));
  fs::create_directories(home);
  const fs::path file = home / "peers";
  std::ofstream(file) << "TENT2\n";
  for (const char* program : {"log", "reporter", "qvlox-board"}) {
    SCOPED_TRACE(program);
    const Outcome outcome =
        run_binary(program, "--home " + home.string() + " --peers " + file.string());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, std::string(program) + ": the peers folder " + file.string() +
                               " is not a folder: give the folder that holds the other "
                               "stations' folders\n");
  }
  fs::remove_all(home);
}

// Without a terminal a program says so and ends, instead of drawing into a pipe.
TEST(ProgramOptions, NoTerminalIsAClearError) {
  fs::path home = fs::temp_directory_path() / ("qvlox-noterm-" + std::to_string(getpid()));
  Outcome outcome = run_binary("log", "--home " + home.string());
  fs::remove_all(home);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "log: standard input and output must be a terminal\n");
}

// The help menu on a real terminal: F1 from the contest screen opens it, Q ends the program
// with the terminal restored and the setup on disk.
TEST_F(TerminalEndToEnd, LogHelpMenuQuitEndsWithTheTerminalRestored) {
  start("log");
  past_the_title("y n c n");
  sprint_to_contest_screen();
  tmux("send-keys -t qv F1");
  // The menu's last line drawn, its title with it.
  std::string shown = wait_for("(Q)uit to DOS");
  EXPECT_NE(shown.find("HELP SCREEN MENU"), std::string::npos) << shown;
  tmux("send-keys -t qv q");
  expect_restored("ENDED status=0");
  EXPECT_TRUE(fs::exists(dir_ / "home" / "C" / "QVLOX-1.DTA"));
}

// A printer that takes no byte (a command that never reads, once its pipe is full), or a
// named pipe whose reader has gone: reporter ends with error 25 and the terminal restored,
// never killed by SIGPIPE or frozen; a printer command is ended with it.
TEST_F(TerminalEndToEnd, ReporterPrinterThatTakesNoByteOrHasNoReaderIsADeviceFault) {
  for (const bool named_pipe : {false, true}) {
    SCOPED_TRACE(named_pipe ? "named pipe whose reader has gone" : "command that takes nothing");
    write_log_on_drive_a(1500);
    int reader = -1;
    if (named_pipe) {
      const fs::path fifo = printer_pipe();
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      start("reporter", "--printer \"$0/printer.fifo\"");
    } else {
      start("reporter", std::string(kIdleCommand) + " --printer-timeout 0.5");
    }
    to_reporter_menu();
    if (named_pipe) {
      EXPECT_EQ(read_bytes(reader, 2), "\x1b@");
      ::close(reader);
    }
    tmux("send-keys -t qv a");
    expect_restored("ENDED status=1 ");
    EXPECT_NE(screen().find("reporter: error 25: " + std::string(error_meaning(25))),
              std::string::npos)
        << screen();
    if (!named_pipe) {
      expect_printer_command_ended();
    }
    TearDown();
    SetUp();
  }
}

// While a program waits for a printer that takes nothing, Ctrl+C and the signals still end
// it with the terminal restored, and its printer command with it.
TEST_F(TerminalEndToEnd, CtrlCAndSignalsEndAProgramWaitingForItsPrinter) {
  struct Case {
    const char* name;
    int signal;  // 0: Ctrl+C typed
    const char* ended;
  };
  for (const Case& c :
       {Case{"Ctrl+C", 0, "ENDED status=0 "}, Case{"SIGTERM", SIGTERM, "ENDED status=143 "},
        Case{"SIGHUP", SIGHUP, "ENDED status=129 "}}) {
    SCOPED_TRACE(c.name);
    write_log_on_drive_a(1500);
    start("reporter", std::string(kIdleCommand) + " --printer-timeout 600");
    to_reporter_menu();
    tmux("send-keys -t qv a");
    wait_for("Printing Selection A");  // stays while the printer takes nothing
    if (c.signal == 0) {
      tmux("send-keys -t qv C-c");
    } else {
      ASSERT_EQ(kill(program_pid(), c.signal), 0);
    }
    expect_restored(c.ended);
    expect_printer_command_ended();
    TearDown();
    SetUp();
  }
}

// The printer command of a program that ends (here Ctrl+C at the menu) gets its input closed
// and the time limit to take the printout and end; one that does not is ended, and for
// reporter, whose printout is its job, that is a printer fault.
TEST_F(TerminalEndToEnd, PrinterCommandEndsWithTheProgram) {
  start("reporter", std::string(kIdleCommand) + " --printer-timeout 1");
  to_reporter_menu();
  const pid_t command = command_pid();
  ASSERT_GT(command, 0);
  EXPECT_TRUE(testing::process_running(command));
  tmux("send-keys -t qv C-c");
  expect_restored("ENDED status=1 ");
  EXPECT_NE(screen().find("reporter: error 25: " + std::string(error_meaning(25))),
            std::string::npos)
      << screen();
  EXPECT_FALSE(testing::process_running(command)) << "the printer command outlived reporter";
}

// At its end, with the terminal restored, log says what it waits for and that Ctrl+C ends the
// wait, and Ctrl+C does so at once: a printer that takes nothing, with the lines it has yet to
// take (here all of them in the command's pipe), and a printer command that took everything
// but does not end.
TEST_F(TerminalEndToEnd, LogSaysWhatItWaitsForAtItsEndAndCtrlCEndsTheWait) {
  struct Case {
    const char* name;
    const char* command;
    const char* said;
  };
  for (const Case& c : {
           Case{"takes nothing", "exec sleep 1000", "waiting for the printer to take "},
           Case{"does not end", "cat >/dev/null; exec sleep 1000",
                "waiting up to 600 seconds for the printer to end (Ctrl+C ends at once)"},
       }) {
    SCOPED_TRACE(c.name);
    start("log", std::string("--printer \"|echo \\$\\$ > $0/command.pid; ") + c.command +
                     "\" --printer-timeout 600");
    past_the_title("y n c y");
    wait_for("Turn on the printer and align the paper.");
    tmux("send-keys -t qv Space");
    sprint_to_contest_screen();
    tmux("send-keys -t qv w1aw Enter Enter F1");
    wait_for("HELP SCREEN MENU");
    tmux("send-keys -t qv q");
    const std::string shown = wait_for(c.said);
    if (std::string_view(c.name) == "takes nothing") {
      const std::string line = shown.substr(shown.find(c.said));
      EXPECT_TRUE(line.starts_with(std::string(c.said) + "13 lines (Ctrl+C ends at once)"))
          << shown;
    }
    // Ctrl+C on the restored terminal: SIGINT to the program (the pane's shell would take it
    // too).
    ASSERT_EQ(kill(program_pid(), SIGINT), 0);
    expect_restored("ENDED status=130 ");
    expect_printer_command_ended();
    TearDown();
    SetUp();
  }
}

// log's printer faults: a named pipe with no reader (after the timeout) and one whose reader
// has gone each show the error box with "Turn the printer on ..." and ask the printout
// question again; the program goes on.
TEST_F(TerminalEndToEnd, LogNamedPipePrinterWithoutAReaderShowsTheDeviceFault) {
  printer_pipe();
  start("log", "--printer \"$0/printer.fifo\" --printer-timeout 0.5");
  past_the_title("y n c y");
  wait_for("Turn on the printer and align the paper.");
  tmux("send-keys -t qv Space");
  wait_for("Turn the printer on ...");
  tmux("send-keys -t qv Space");
  wait_for("Do you wish a printout while making contacts");
  tmux("send-keys -t qv n");
  wait_for("Enter your call sign");
}

TEST_F(TerminalEndToEnd, LogNamedPipePrinterWhoseReaderHasGoneShowsTheDeviceFault) {
  const fs::path fifo = printer_pipe();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  start("log", "--printer \"$0/printer.fifo\"");
  past_the_title("y n c y");
  wait_for("Turn on the printer and align the paper.");
  tmux("send-keys -t qv Space");
  EXPECT_EQ(read_bytes(reader, 2), "\x1b@");
  ::close(reader);
  sprint_to_contest_screen();
  tmux("send-keys -t qv w1aw Enter Enter");
  wait_for("Turn the printer on ...");
  tmux("send-keys -t qv Space");
  wait_for("Do you wish a printout while making contacts");
  tmux("send-keys -t qv n");
  const std::string shown = wait_for("CALL SIGN:");
  EXPECT_EQ(shown.find("ENDED"), std::string::npos) << shown;
  EXPECT_EQ(fs::file_size(dir_ / "home" / "C" / std::string(kContactFile)),
            static_cast<std::uintmax_t>(kContactRecordLength));
}

// Printing while logging into a PDF printer target on A4: the printout is one job, written as
// the PDF when log ends.
TEST_F(TerminalEndToEnd, LogPrintoutToAPdfIsWrittenWhenLogEnds) {
  const fs::path pdf = dir_ / "log.pdf";
  start("log", "--printer \"$0/log.pdf\" --paper a4");
  past_the_title("y n c y");
  wait_for("Press ANY KEY when done");
  tmux("send-keys -t qv Space");
  sprint_to_contest_screen();
  tmux("send-keys -t qv w1aw Enter");
  wait_for("RST:");
  tmux("send-keys -t qv 59 Enter");
  // The help menu opens only once the contact is stored and printed.
  tmux("send-keys -t qv F1");
  wait_for("HELP SCREEN MENU");
  EXPECT_FALSE(fs::exists(pdf)) << "written before log ended";
  tmux("send-keys -t qv q");
  expect_restored("ENDED status=0");

  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(testing::pdf_page_count(pdf), 1);
  EXPECT_EQ(testing::pdf_info(pdf, "Page size"), "595.276 x 841.89 pts (A4)");
  const std::vector<std::string> pages = testing::pdf_page_texts(pdf, Paper::a4);
  ASSERT_EQ(pages.size(), 1u);
  for (const char* text : {"K1ABC", "PAGE 1", "SPRINT", "W1AW", "( ) ( )"}) {
    EXPECT_NE(pages[0].find(text), std::string::npos) << text << " missing from\n" << pages[0];
  }
}

}  // namespace
}  // namespace qvlox
