// Two stations of a club, each the real `log` in a tmux pane of its own, logging on a drive
// folder of its own with the other's folder as its one peer: what a correction or a deletion
// at one station does to the duplicate check at both, and to their stations screens.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "shared/records.hpp"
#include "tests/log_in_tmux.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {
namespace {

namespace fs = std::filesystem;

// A folder for the stations' drives, removed with what it holds.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvlox-club-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

class Tent {
 public:
  // The station `name` logs in `folder`, with `peer_folder` (named by its folder) as its peer.
  Tent(std::string name, const fs::path& folder, const fs::path& peer_folder)
      : name_(std::move(name)), folder_(folder) {
    fs::create_directories(folder_);
    terminal_.start("log", "xterm-256color", "C.UTF-8",
                    "--drive 'C=" + folder_.string() + "' --station " + name_ + " --peer '" +
                        peer_folder.string() + "'");
  }

  // A new Field Day log on drive C, 20 m CW, waiting for a call sign.
  void set_up() {
    ASSERT_TRUE(testing::set_up_field_day_on_c(terminal_, "w1abc", "Fn3, Stations"));
  }

  int contacts() const {
    std::error_code error;
    const auto size = fs::file_size(folder_ / kContactFile, error);
    return error ? 0 : static_cast<int>(size / kContactRecordLength);
  }

  // Logs `call` with class 3A from CT, and waits for its record.
  void log(const std::string& call) {
    const int before = contacts();
    terminal_.send_keys(call + " Enter 3a Enter ct Enter");
    EXPECT_TRUE(wait([&](const std::string&) { return contacts() > before; })) << call;
  }

  // Types `call`: the duplicate check refuses it, and row 24 then begins with `row_24` (the
  // station holding it, or the stations prompt for a call of this station's).
  void expect_worked_before(const std::string& call, const std::string& row_24) {
    start_call(call);
    EXPECT_TRUE(wait([&](const std::string& screen) {
      return screen.find("WORKED BEFORE") != std::string::npos &&
             last_row(screen).starts_with(row_24);
    })) << call;
  }

  // Types `call`: the duplicate check takes it, the cursor goes on to the class, and the
  // contact is cancelled there.
  void expect_new(const std::string& call) {
    start_call(call);
    EXPECT_TRUE(wait([&](const std::string&) { return cursor() == "39,19"; })) << call;
    terminal_.send_keys("/ Enter");
    EXPECT_TRUE(wait([&](const std::string&) { return cursor() != "39,19"; })) << call;
  }

  // Corrects contact `number` with the item and the answer typed after it.
  void correct(int number, const std::string& item_keys) {
    terminal_.send_keys("F1");
    ASSERT_TRUE(terminal_.wait_for("HELP SCREEN MENU"));
    terminal_.send_keys("c");
    ASSERT_TRUE(terminal_.wait_for("CORRECT AN ENTRY"));
    terminal_.send_keys(std::to_string(number) + " Enter");
    ASSERT_TRUE(terminal_.wait_for("Which item"));
    terminal_.send_keys(item_keys);
    ASSERT_TRUE(wait([](const std::string& screen) {
      return screen.find("Which item") == std::string::npos &&
             screen.find("Enter the number") != std::string::npos;
    }));
    terminal_.send_keys("q Enter");
    ASSERT_TRUE(terminal_.wait_for("HELP SCREEN MENU"));
    terminal_.send_keys("Space");
    ASSERT_TRUE(terminal_.wait_for("Fn3, Stations"));
  }

  // The contacts F3 shows for the station on row `row` of the stations screen.
  std::string stations_screen_row(int row) {
    terminal_.send_keys("F3");
    EXPECT_TRUE(terminal_.wait_for("Press any key to return"));
    std::string line = row_of(terminal_.screen(), row);
    terminal_.send_keys("Space");
    EXPECT_TRUE(terminal_.wait_for("Fn3, Stations"));
    return line;
  }

 private:
  // Types the first letter of `call`, which starts a contact and takes away the message of
  // the one before, then the rest.
  void start_call(const std::string& call) {
    terminal_.send_keys(call.substr(0, 1));
    EXPECT_TRUE(wait([](const std::string& screen) {
      return screen.find("WORKED BEFORE") == std::string::npos;
    }));
    terminal_.send_keys(call.substr(1) + " Enter");
  }

  std::string cursor() const {
    return trimmed(terminal_.tmux("display -p -t qv '#{cursor_x},#{cursor_y}'"));
  }

  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  static std::string row_of(const std::string& screen, int row) {
    std::size_t start = 0;
    for (int r = 1; r < row && start != std::string::npos; ++r) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return trimmed(screen.substr(start, screen.find('\n', start) - start));
  }
  static std::string last_row(const std::string& screen) { return row_of(screen, 24); }

  // Polls the screen until `done` holds; false (the screen shown) when it never does.
  bool wait(const std::function<bool(const std::string&)>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + TmuxTerminal::kDeadline;
    std::string screen;
    while (std::chrono::steady_clock::now() < deadline) {
      screen = terminal_.screen();
      if (done(screen)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << name_ << "'s screen:\n" << screen;
    return false;
  }

  std::string name_;
  fs::path folder_;
  TmuxTerminal terminal_;
};

// TENT1 corrects N5AA to N5AZ and deletes K1XX, each record rewritten in place. At both
// stations N5AZ is then worked before and N5AA and K1XX are not, and F3 counts one contact of
// TENT1's.
TEST(ClubStations, ACorrectionAndADeletionHoldAtBothStations) {
  ASSERT_TRUE(have_tmux()) << "tmux is not installed: tools/deps installs it";
  const TempFolder folders;
  const fs::path tent1_folder = folders.path / "TENT1";
  const fs::path tent2_folder = folders.path / "TENT2";
  Tent tent1("TENT1", tent1_folder, tent2_folder);
  Tent tent2("TENT2", tent2_folder, tent1_folder);
  tent1.set_up();
  tent2.set_up();
  tent1.log("n5aa");
  tent1.log("k1xx");
  tent2.expect_worked_before("n5aa", "Worked by TENT1 at");

  tent1.correct(1, "a Enter n5az Enter");
  tent1.correct(2, "h Enter y Enter");
  EXPECT_EQ(tent1.contacts(), 2);

  tent1.expect_worked_before("n5az", "Fn3, Stations");
  tent1.expect_new("n5aa");
  tent2.expect_worked_before("n5az", "Worked by TENT1 at");
  tent2.expect_new("n5aa");
  tent2.expect_new("k1xx");
  EXPECT_EQ(tent1.stations_screen_row(3).substr(0, 21), "TENT1               1");
  EXPECT_EQ(tent2.stations_screen_row(4).substr(0, 21), "TENT1               1");
  EXPECT_EQ(field_bytes(file_bytes(tent1_folder / kContactFile), kContactDupeKey, kContactCallSign),
            "N5AZ20 MtrCW      N5AZ      ");
}

}  // namespace
}  // namespace qvlox::testing
