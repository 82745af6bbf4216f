// Bad data files through both programs. The input becomes the three data files of drive A:;
// reporter loads, sorts and prints a report of them and writes them as Cabrillo and ADIF, then
// log restores them, lists the log, corrects one contact, opens the point values and stores a
// contact. Before and after log, the peer reader follows them as another station's files. The
// programs run whole, on the fake terminal and the test platform as the whole-program tests
// run them.
//
// The input: four steering bytes, then QVLOX-1.DTA (the setup, 106 bytes), QVLOX-2.DTA (the
// Field Day bonuses, 36 bytes) and QVLOX.DTA (the contacts, the rest). A short input leaves
// the later files short or empty.
//   byte 0  the report: an index into reporter's menu letters
//   byte 1  the number of the contact to correct, typed as digits (0 is refused)
//   byte 2  the item of the correction, A to H
//   byte 3  the listing's starting number, typed as digits (0: Enter alone)
//
// A fault is a crash, a sanitizer report, an exception other than the ways a run ends (the
// script running out, the program's own exit, and a run-time error, which the real programs
// report on standard error), a correction that changes any byte of the contact file but
// those of its fields and the key they make, or a log whose end reporter and the restore of
// log find at different records.

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "club/club_log.hpp"
#include "club/report_session.hpp"
#include "log/log_files.hpp"
#include "log/start_up.hpp"
#include "log/state.hpp"
#include "platform/fake_terminal.hpp"
#include "platform/peer_reader.hpp"
#include "platform/test_platform.hpp"
#include "reporter/report_batch.hpp"
#include "reporter/reporter_program.hpp"
#include "shared/console.hpp"
#include "shared/contest_name.hpp"
#include "shared/dupe_key.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"

namespace qvlox {
namespace {

using namespace std::chrono_literals;

struct FuzzInput {
  char report_letter;
  std::string correct_number;  // as typed
  char correct_item;           // A to H
  std::string list_start;      // as typed
  std::string setup_file;
  std::string field_day_file;
  std::string contact_file;
};

FuzzInput split_input(std::string_view data) {
  const auto take = [&data](std::size_t count) {
    const std::string_view part = data.substr(0, count);
    data.remove_prefix(part.size());
    return std::string(part);
  };
  const auto steering = [&take] {
    const std::string byte = take(1);
    return byte.empty() ? 0 : static_cast<unsigned char>(byte[0]);
  };
  FuzzInput input;
  input.report_letter = reporter::kReportLetters[steering() % reporter::kReportLetters.size()];
  input.correct_number = std::to_string(steering());
  input.correct_item = static_cast<char>('A' + steering() % 8);
  const int start = steering();
  input.list_start = start == 0 ? "" : std::to_string(start);
  input.setup_file = take(kSetupRecordLength);
  input.field_day_file = take(kFieldDayRecordLength);
  input.contact_file = std::string(data);
  return input;
}

void write_drive_a(TestPlatform& tp, const FuzzInput& input) {
  tp.write_file('A', kSetupFile, input.setup_file);
  tp.write_file('A', kFieldDayFile, input.field_day_file);
  tp.write_file('A', kContactFile, input.contact_file);
}

// Runs a program until its script runs out or it ends by itself.
template <class Program>
void run_to_the_end(Program program) {
  try {
    program();
  } catch (const ScriptEnded&) {
  } catch (const ProgramExit&) {
  } catch (const RunError&) {
  }
}

// The log as a Cabrillo file (its local times at a fixed offset) and as an ADIF file (by this
// machine's time zone). A log they cannot read is an error they report: a std::runtime_error.
void export_drive_a(TestPlatform& tp) {
  // Moved in whole: GCC 12 at -O3 takes the copy of a short literal into a string member for a
  // read of bytes not yet written (-Wmaybe-uninitialized).
  ExportSettings settings;
  settings.my_class = std::string("2A");
  settings.my_section = std::string("CT");
  settings.utc_offset_minutes = -240;
  const std::time_t now = 1718460180;  // 2024-06-15 14:03:00 UTC
  try {
    (void)reporter::export_log(reporter::ExportFormat::cabrillo, settings, tp.drives, now);
  } catch (const std::runtime_error&) {
  }
  settings.utc_offset_minutes.reset();
  try {
    (void)reporter::export_log(reporter::ExportFormat::adif, settings, tp.drives, now);
  } catch (const std::runtime_error&) {
  }
}

void run_reporter_on(const FuzzInput& input) {
  TestPlatform tp;
  write_drive_a(tp, input);
  FakeTerminal term;
  Console console(term, tp.printer);
  // Title, printer notice, the report, no second copy; the menu again ends the script.
  term.press("Space").type("x").type(std::string(1, input.report_letter)).type("n");
  Platform platform = tp.platform();
  run_to_the_end([&] { run_reporter(console, platform); });
  export_drive_a(tp);
}

// reporter and the restore of log end the log at the same record: reporter's contacts (its
// damaged records among them, as they keep their places) are as many as the restore counts.
void check_log_end(const FuzzInput& input) {
  TestPlatform tp;
  write_drive_a(tp, input);
  std::vector<int> damaged;
  const auto read = static_cast<int>(reporter::read_own_contacts(tp.drives, damaged).size());
  FakeTerminal term;
  Console console(term, tp.printer);
  term.press("Space Space");  // the disk prompt, and the screen of repairs when there is one
  Platform platform = tp.platform();
  LogProgram p(console, platform);
  RestoreOutcome outcome = RestoreOutcome::no_saved_log;
  run_to_the_end([&] { outcome = restore_log(p); });
  if (outcome != RestoreOutcome::restored || p.restored_count == read) return;
  std::fprintf(stderr, "reporter reads %d contacts of a %zu-byte contact file, the restore %d\n",
               read, input.contact_file.size(), p.restored_count);
  std::abort();
}

// A script given stage by stage: each stage adds its keys when the program has read every key
// before it, so a stage can look at the screen first. The data decide what the screens ask:
// a listing of many pages, a refused contact number, a Field Day log's bonus screen.
class StagedScript {
 public:
  using Stage = std::function<void(FakeTerminal&)>;
  explicit StagedScript(FakeTerminal& term) : term_(term) {}
  StagedScript& then(Stage stage) {
    stages_.push_back(std::move(stage));
    return *this;
  }
  // Repeats `keys` while `showing` holds, at most `times` times.
  StagedScript& repeat_while(const std::function<bool(const FakeTerminal&)>& showing,
                             const std::function<void(FakeTerminal&)>& keys, int times) {
    for (int i = 0; i < times; ++i) {
      then([showing, keys](FakeTerminal& term) {
        if (showing(term)) keys(term);
      });
    }
    return *this;
  }
  void start() { next(); }

 private:
  void next() {
    if (stages_.empty()) return;
    Stage stage = std::move(stages_.front());
    stages_.pop_front();
    stage(term_);
    term_.then([this] { next(); });
  }
  FakeTerminal& term_;
  std::deque<Stage> stages_;
};

bool title_is(const FakeTerminal& term, std::string_view title) {
  return term.row_text(1).find(title) != std::string::npos;
}

// One item of the correction: its key, the keys of its new value, the fields it changes and
// the value they get.
struct CorrectionItem {
  char key;
  std::string_view value_keys;  // typed; "\r" is Enter
  std::vector<std::string ContactRecord::*> fields;
  std::string_view new_value;
};

const std::array<CorrectionItem, 8> kCorrectionItems{{
    {'A', "w9zz\r", {&ContactRecord::call_sign}, "W9ZZ"},
    {'B', "i", {&ContactRecord::band}, "15 Mtr"},
    {'C', "1", {&ContactRecord::mode}, "VOICE"},
    {'D', "10:11:12\r", {&ContactRecord::time}, "10:11:12"},
    {'E', "57\r", {&ContactRecord::exchange_2}, "57"},
    {'F', "em10\r", {&ContactRecord::exchange_3}, "EM10"},
    {'G', "", {}, ""},
    {'H',
     "y\r",
     {&ContactRecord::call_sign, &ContactRecord::band, &ContactRecord::mode, &ContactRecord::time,
      &ContactRecord::exchange_2, &ContactRecord::exchange_3},
     ""},
}};

const CorrectionItem& correction_item(char key) {
  return kCorrectionItems[static_cast<std::size_t>(key - 'A')];
}

// The contact file after the correction of record `number`: the item's fields of that record
// changed, every other byte as it was, but for the key of a stored contact that is not deleted
// and whose call sign, band or mode the change gave a new value: that is made again under the
// setup's rule. A record past the end of the file is written after zero bytes; no change
// writes nothing.
std::string corrected_file(std::string file, int number, const CorrectionItem& item,
                           const SetupRecord& setup) {
  if (item.fields.empty()) return file;
  const auto start = static_cast<std::size_t>(number - 1) * kContactRecordLength;
  if (file.size() < start + kContactRecordLength) file.resize(start + kContactRecordLength, '\0');
  const ContactRecord before = decode_contact(file.substr(start, kContactRecordLength));
  const bool stored = holds_contact(file.substr(start, kContactRecordLength));
  for (const auto member : item.fields) {
    for (const auto& field : kContactLayout) {
      if (field.member != member) continue;
      file.replace(start + static_cast<std::size_t>(field.offset),
                   static_cast<std::size_t>(field.width), fit_field(item.new_value, field.width));
    }
  }
  const ContactRecord after = decode_contact(file.substr(start, kContactRecordLength));
  const auto changed = [&](std::string ContactRecord::*field) {
    return drop_trailing_blanks(before.*field) != drop_trailing_blanks(after.*field);
  };
  if (stored && !deleted_entry(after) &&
      (changed(&ContactRecord::call_sign) || changed(&ContactRecord::band) ||
       changed(&ContactRecord::mode))) {
    const DupeRule rule = dupe_rule(is_field_day_name(drop_trailing_blanks(setup.contest_name)),
                                    setup.same_station_rule);
    file.replace(start + static_cast<std::size_t>(kContactDupeKey.offset),
                 static_cast<std::size_t>(kContactDupeKey.width),
                 fit_field(contact_dupe_key(rule, after), kContactDupeKey.width));
  }
  return file;
}

// The correction must change nothing but its fields (and the key they make), whatever the
// bytes around them hold.
void check_correction(TestPlatform& tp, const FuzzInput& input) {
  const CorrectionItem& item = correction_item(input.correct_item);
  const std::string expected = corrected_file(input.contact_file, std::stoi(input.correct_number),
                                              item, decode_setup(input.setup_file));
  const std::string found = tp.file_bytes('A', kContactFile);
  if (found == expected) return;
  std::size_t at = 0;
  while (at < found.size() && at < expected.size() && found[at] == expected[at]) ++at;
  std::fprintf(stderr,
               "correction %c of contact %s: the contact file is %zu bytes, %zu expected; they "
               "differ first at byte %zu (record %zu, byte %zu)\n",
               item.key, input.correct_number.c_str(), found.size(), expected.size(), at,
               at / kContactRecordLength + 1, at % kContactRecordLength);
  std::abort();
}

// Drive A: read as another station's folder is read: its contest and duplicate rule from the
// setup file, its contacts looked up by key.
void follow_as_peer(PeerSet& peers, const FuzzInput& input) {
  const SetupRecord setup = decode_setup(input.setup_file);
  const std::string contest = drop_trailing_blanks(setup.contest_name);
  peers.set_contest(contest, dupe_rule(is_field_day_name(contest),
                                       drop_trailing_blanks(setup.same_station_rule)));
  peers.refresh();
  (void)peers.find("W1AW20 Mtr");
}

void run_log_on(const FuzzInput& input) {
  TestPlatform tp;
  write_drive_a(tp, input);
  // The files as given, and again as log leaves them.
  PeerSet peers({tp.drive_folder('A')});
  follow_as_peer(peers, input);
  FakeTerminal term;
  term.on_idle = [&tp](std::chrono::milliseconds passed) { tp.advance(passed.count()); };
  Console console(term, tp.printer);
  const auto in_menu = [](const FakeTerminal& t) { return title_is(t, "HELP SCREEN MENU"); };
  StagedScript script(term);
  // Title, clock accepted, the saved log restored past the disk prompt, 20 m CW.
  script.then([](FakeTerminal& t) { t.press("Space").type("y").type("y").press("Space"); });
  script.then([](FakeTerminal& t) { t.type("j").type("2"); });
  // The listing from the chosen number, page by page.
  script.then(
      [&input](FakeTerminal& t) { t.wait(100ms).press("F1").type("l").line(input.list_start); });
  script.repeat_while([](const FakeTerminal& t) { return title_is(t, "CONTACT LISTING"); },
                      [](FakeTerminal& t) { t.type("x"); }, 12);
  // One correction, checked when the screen showed the contact; then out of the correction
  // screen whatever it asks.
  script.then([&input](FakeTerminal& t) { t.type("c").line(input.correct_number); });
  bool contact_shown = false;
  script.then([&](FakeTerminal& t) {
    contact_shown = t.row_text(6).starts_with("(A) The CALL SIGN is");
    t.line(std::string(1, input.correct_item));
    t.type(correction_item(input.correct_item).value_keys);
  });
  script.then([&](FakeTerminal&) {
    if (contact_shown) check_correction(tp, input);
  });
  script.repeat_while([](const FakeTerminal& t) { return title_is(t, "CORRECT AN ENTRY"); },
                      [](FakeTerminal& t) { t.line("g").line("q"); }, 4);
  // The point values (a Field Day log shows its bonuses first), left with K.
  script.then([](FakeTerminal& t) { t.type("p"); });
  script.repeat_while([in_menu](const FakeTerminal& t) { return !in_menu(t); },
                      [](FakeTerminal& t) { t.type("k"); }, 3);
  // Back at the contest screen, one contact, checked against the restored keys.
  script.then([](FakeTerminal& t) { t.press("Space").wait(10ms).line("w1aw").line("59"); });
  script.then([](FakeTerminal& t) { t.line("em10"); });
  script.start();
  Platform platform = tp.platform();
  run_to_the_end([&] { run_log(console, platform); });
  follow_as_peer(peers, input);
}

}  // namespace
}  // namespace qvlox

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every run writes its drive folders anew and syncs each record written: a memory file
  // system keeps that quick.
  struct stat shm {};
  if (std::getenv("TMPDIR") == nullptr && ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode)) {
    ::setenv("TMPDIR", "/dev/shm", 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qvlox::FuzzInput input =
      qvlox::split_input(std::string_view(reinterpret_cast<const char*>(data), size));
  qvlox::check_log_end(input);
  qvlox::run_reporter_on(input);
  qvlox::run_log_on(input);
  return 0;
}
