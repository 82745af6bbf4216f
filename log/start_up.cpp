#include "log/start_up.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "log/band_mode_menus.hpp"
#include "log/clock_screen.hpp"
#include "log/club.hpp"
#include "log/dialogue.hpp"
#include "log/entry_loop.hpp"
#include "log/error_recovery.hpp"
#include "log/log_files.hpp"
#include "log/setup_questions.hpp"
#include "log/state.hpp"
#include "log/wsjtx_contacts.hpp"
#include "shared/contest_name.hpp"
#include "shared/number_form.hpp"
#include "shared/product.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_kit.hpp"
#include "shared/stored_contact.hpp"

namespace qvlox {
namespace {

constexpr std::string_view kVersion = "C.4";

constexpr auto kTitleRule = rule<17>(glyph::kDoubleHorizontal);
constexpr auto kTitleTop = box_top<19>();
constexpr auto kTitleBottom = box_bottom<19>();
constexpr auto kTitleSide = rule<1>(glyph::kDoubleVertical);

constexpr Span kTitleSpans[] = {
    {6, 31, 15, 0, kTitleRule},  {7, 29, 15, 0, kTitleTop},   {8, 27, 15, 0, kTitleSide},
    {8, 29, 15, 0, kTitleSide},  {8, 49, 15, 0, kTitleSide},  {8, 51, 15, 0, kTitleSide},
    {9, 27, 15, 0, kTitleSide},  {9, 29, 15, 0, kTitleSide},  {9, 49, 15, 0, kTitleSide},
    {9, 51, 15, 0, kTitleSide},  {10, 27, 15, 0, kTitleSide}, {10, 29, 15, 0, kTitleSide},
    {10, 49, 15, 0, kTitleSide}, {10, 51, 15, 0, kTitleSide}, {11, 29, 15, 0, kTitleBottom},
    {12, 31, 15, 0, kTitleRule}, {8, 37, 15, 0, "QVLOX"},     {9, 31, 15, 0, kProductName},
    {10, 34, 15, 0, "Version "}, {10, 42, 15, 0, kVersion},
};

constexpr Span kDataDriveSpans[] = {
    {3, 3, 7, 0, "To which drive do you want to save the data?"},
    {9, 7, 7, 0, "(A) Drive A:"},
    {10, 7, 7, 0, "(B) Drive B:"},
    {11, 7, 7, 0, "(C) Drive C:"},
    {12, 7, 7, 0, "(D) Drive D:"},
};

constexpr NamedScreen kScreens[] = {
    {"title", kTitleSpans},
    {"data drive", kDataDriveSpans},
};

bool ask_restore(LogProgram& p) {
  Console& c = p.console;
  c.clear_screen();
  c.put_at(10, 21, {"Are you RESTORing the memory (Y or N) ?"});
  c.put_at(12, 31, {"Press ANY KEY for NO."});
  return wait_key(p) == "Y";
}

// Restores the saved log of drive A when the operator asks for it; true when it was restored.
// A drive A that cannot be read leaves a clean slate, and the question is asked again.
bool restore_if_asked(LogProgram& p) {
  while (ask_restore(p)) {
    try {
      const RestoreOutcome outcome = restore_log(p);
      if (outcome != RestoreOutcome::drive_in_use) return outcome == RestoreOutcome::restored;
    } catch (const RunError& error) {
      error_recovery(p, error.number());
      p.setup = ContestSetup{};
      p.points = PointSchedule{};
      p.field_day = FieldDayBonuses{};
      p.dupe_keys.clear();
      p.multiplier = 1;
      p.contact_count = 0;
      p.restored_count = 0;
    }
  }
  return false;
}

void ask_data_drive(LogProgram& p) {
  for (;;) {
    p.console.clear_screen();
    paint(p.console, kDataDriveSpans);
    const std::string key = wait_key(p);
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'D') {
      // A drive that is not ready is reported where the new log is first written.
      if (!claim_drive_if_ready(p, key[0])) continue;
      p.setup.data_drive = key[0];
      return;
    }
    p.console.beep();
  }
}

// The log a drive holds already, as far as a new log over it needs to know.
struct OlderLog {
  std::string contest_name;  // without trailing blanks
  std::optional<int> year;   // of its setup, when that can be read
  int contacts = 0;
};

// The log on the data drive, when it has a setup and at least one contact. None when it has
// not, or the drive cannot be read (the new log's first write reports that).
std::optional<OlderLog> older_log_on_drive(LogProgram& p) {
  const char drive = p.setup.data_drive;
  Drives& drives = p.platform.drives;
  try {
    const std::vector<std::string> names = drives.list_files(drive);
    const auto present = [&](std::string_view name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!present(kContactFile) || !present(kSetupFile)) return std::nullopt;
    const std::string setup_bytes = drives.read_record(drive, kSetupFile, kSetupRecordLength, 1);
    if (never_written(setup_bytes)) return std::nullopt;
    const SetupRecord setup = decode_setup(setup_bytes);
    const int count = contact_log_count(
        drives.read_records(drive, kContactFile, kContactRecordLength, 1, kMaxContacts));
    if (count == 0) return std::nullopt;
    return OlderLog{drop_trailing_blanks(setup.contest_name), setup_year_of(setup), count};
  } catch (const RunError&) {
    return std::nullopt;
  }
}

// The contacts of the older log on the data drive when it is of the contest just set up: the
// same contest name, and the same year when its setup's can be read.
std::optional<int> contacts_of_same_contest(LogProgram& p) {
  const std::optional<OlderLog> older = older_log_on_drive(p);
  if (!older || !same_contest(older->contest_name, p.setup.contest_name)) return std::nullopt;
  if (older->year && *older->year != p.platform.clock.now().year) return std::nullopt;
  return older->contacts;
}

// The row below the files listed (rows 5 to 20) that names a log among them.
constexpr int kOlderLogRow = 21;

// The names of the drive's folder, a few to a row from row 5; as many as fit above row 23.
void list_names(Console& c, const std::vector<std::string>& names) {
  constexpr int kPerRow = 4;
  constexpr int kWidth = 20;
  constexpr int kRowsShown = 16;
  constexpr int kFirstRow = 5;
  constexpr std::size_t room = std::size_t{kPerRow} * kRowsShown;
  const std::size_t listed = names.size() > room ? room - 1 : names.size();
  const auto place = [&](std::size_t i, std::initializer_list<Item> items) {
    const int row = kFirstRow + static_cast<int>(i) / kPerRow;
    const int column = 1 + (static_cast<int>(i) % kPerRow) * kWidth;
    c.put_at(row, column, items);
  };
  for (std::size_t i = 0; i < listed; ++i) place(i, {fit_field(names[i], kWidth - 1)});
  if (listed < names.size()) {
    place(listed, {"and", text_form(static_cast<float>(names.size() - listed)), " more"});
  }
}

// "Erasing" the disk moves its files into a new archive folder instead, so that no log on it
// is lost (and, on a replicated folder, no deletion reaches the other stations); the screen
// says where they went.
void set_files_aside(LogProgram& p, const std::vector<std::string>& names) {
  const std::string folder =
      p.platform.drives.move_aside(p.setup.data_drive, names, archive_folder_name(p));
  if (folder.empty()) return;
  Console& c = p.console;
  c.clear_screen();
  c.put_at(10, 10, {"The files were moved into the folder ", folder});
  c.put_at(12, 10,
           {"on drive ", std::string(1, p.setup.data_drive) + ":", ", nothing was deleted."});
  press_any_key(p);
}

// Below the files of the erase question, when they hold a log with contacts: how many, and
// that erasing sets them aside out of the club's log, which N keeps (a new log of the same
// contest then offers to restore it instead).
void warn_of_older_log(LogProgram& p) {
  const std::optional<OlderLog> older = older_log_on_drive(p);
  if (!older) return;
  const bool one = older->contacts == 1;
  p.console.put_at(kOlderLogRow, 1,
                   {"A log of ", older->contest_name, " with ", std::to_string(older->contacts),
                    one ? " contact is among them." : " contacts is among them."});
  p.console.put_at(kOlderLogRow + 1, 1,
                   {"Y sets ", one ? "it" : "them", " aside, out of the club's log; N keeps ",
                    one ? "it" : "them", " for the restore."});
}

// For a floppy drive (A, B): shows what the disk holds and offers to erase it. Returns when
// the setup should go on at the printout question; false when the drive failed and the
// drive question should be asked again.
bool prepare_blank_disk(LogProgram& p) {
  const char drive = p.setup.data_drive;
  if (drive != 'A' && drive != 'B') return true;
  Console& c = p.console;
  c.clear_screen();
  c.put_at(8, 17, {"Insert a blank formatted DSDD disk in drive ", std::string(1, drive) + ":"});
  c.put_at(kPromptRow, 1, {"Press ANY KEY when done."});
  wait_key(p);
  try {
    c.clear_screen();
    c.move_cursor(5, 1);
    std::vector<std::string> names = p.platform.drives.list_files(drive);
    // WSJT-X's journal is the station's, not a log's: it stays (a new log sets it aside).
    std::erase(names, std::string(kWsjtxJournalFile));
    if (names.empty()) return true;  // an empty disk: nothing to ask
    list_names(c, names);
    c.move_cursor(2, 1);
    c.put_text({"There are these files on the disk. "}, true);
    c.put_text({}, true);
    warn_of_older_log(p);
    c.put_at(kPromptRow, 1, {"Do you want to erase them (Y or N) ?"});
    if (wait_key(p) == "Y") set_files_aside(p, names);
    return true;
  } catch (const RunError& error) {
    if (error.number() == error_number::file_not_found) return true;
    error_recovery(p, error.number());
    return false;
  }
}

// The data drive question until the drive is ready for a new log.
void choose_data_drive(LogProgram& p) {
  do {
    ask_data_drive(p);
  } while (!prepare_blank_disk(p));
}

// Before a new log begins over an older log of the same contest that holds contacts: says how
// many it sets aside and that they leave the club's log, and offers to restore that log
// instead (the restore reads drive A:). True when it was restored.
bool restored_instead(LogProgram& p) {
  const std::optional<int> count = contacts_of_same_contest(p);
  if (!count) return false;
  const char drive = p.setup.data_drive;
  Console& c = p.console;
  const std::string drive_name = std::string(1, drive) + ":";
  for (;;) {
    set_colours(c, colour::kNormal);
    c.clear_screen();
    c.put_at(7, 6,
             {"Drive ", drive_name, " holds a log of ", p.setup.contest_name, " with ",
              std::to_string(*count), *count == 1 ? " contact." : " contacts."});
    c.put_at(9, 6,
             {"A new log sets ", *count == 1 ? "it" : "them",
              " aside in a folder of its own: nothing is deleted, but"});
    c.put_at(10, 6,
             {*count == 1 ? "it leaves" : "they leave", " the club's log and no station counts ",
              *count == 1 ? "it" : "them", " as worked before."});
    if (drive == kRestoreDrive) {
      c.put_at(13, 6, {"(R) Restore that log and go on logging it"});
    } else {
      c.put_at(13, 6, {"To go on logging it, restore it from drive A:."});
    }
    c.put_at(14, 6, {"(N) Start the new log"});
    for (;;) {
      const std::string key = wait_key(p);
      if (key == "N") return false;
      if (key == "R" && drive == kRestoreDrive) break;
      c.beep();
    }
    try {
      if (restore_log(p) == RestoreOutcome::restored) return true;
    } catch (const RunError& error) {
      error_recovery(p, error.number());
    }
    // Not restored: the new log as set up, nothing of the older one in memory.
    p.setup.data_drive = drive;
    p.dupe_keys.clear();
    p.contact_count = 0;
    p.restored_count = 0;
  }
}

// The first setup write of a new log. A drive that cannot be checked for an older log, or
// that does not take the setup, is not logged on: no contact is taken until the setup is on
// disk, and the operator picks the data drive again (the same one once it is mended).
void start_new_log(LogProgram& p) {
  for (;;) {
    try {
      while (!claim_drive(p, p.setup.data_drive)) choose_data_drive(p);
      move_old_log_aside(p);
      p.console.clear_screen();
      store_setup(p);
      set_journal_aside(p);
      return;
    } catch (const DriveInUse& refusal) {
      show_drive_in_use(p.console, refusal.drive(), refusal.holder());
      press_any_key(p);
    } catch (const RunError& error) {
      error_recovery(p, error.number());
    }
    choose_data_drive(p);
  }
}

}  // namespace

int run_log(Console& console, Platform& platform, const LogClub& club, const LogRadio& radio,
            const LogKeyer& keyer, LogWsjtx wsjtx, const CallAids& aids) {
  LogProgram p(console, platform);
  p.call_check.known = aids.known_calls;
  p.call_check.history = aids.history;
  p.club.settings = club;
  p.radio.settings = radio;
  p.cw.settings = keyer;
  p.wsjtx.link = wsjtx.link;
  p.wsjtx.journal = wsjtx.journal;
  p.wsjtx.journaled = std::move(wsjtx.journaled);
  console.clear_screen();
  set_colours(console, colour::kNormal);
  p.elapsed.start = platform.clock.now().seconds_since_midnight();
  install_hot_keys(p);

  paint(console, kTitleSpans);
  wait_key(p);
  set_clock(p);
  bool restored = restore_if_asked(p);
  if (!restored) {
    choose_data_drive(p);
    ask_setup_questions(p);
    restored = restored_instead(p);
    if (!restored) start_new_log(p);
  }
  notice_other_contests(p);
  choose_band(p);
  choose_mode(p);
  return enter_log(p, !restored);
}

std::span<const NamedScreen> start_up_screens() {
  return kScreens;
}

}  // namespace qvlox
