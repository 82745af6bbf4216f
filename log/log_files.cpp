#include "log/log_files.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "log/dialogue.hpp"
#include "log/error_recovery.hpp"
#include "log/tallies.hpp"
#include "shared/band_mode_tables.hpp"
#include "shared/number_form.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "shared/run_error.hpp"
#include "shared/screen_colours.hpp"
#include "shared/screen_spans.hpp"

namespace qvlox {
namespace {

constexpr Span kRestoreDiskSpans[] = {
    {10, 25, 7, 0, "Insert the data disk in Drive A:"},
    {12, 19, 7, 0, "Must include files QVLOX.DTA and QVLOX-1.DTA"},
    {14, 17, 7, 0, "If FIELD DAY Contest, QVLOX-2.DTA is needed also"},
};

constexpr NamedScreen kScreens[] = {{"restore disk prompt", kRestoreDiskSpans}};

// The setup record of the log's setup, point schedule and multiplier, in `year`.
SetupRecord to_setup_record(const LogProgram& p, std::string year) {
  const ContestSetup& setup = p.setup;
  SetupRecord record;
  record.operator_call = setup.operator_call;
  record.contest_name = setup.contest_name;
  record.exch2_name = setup.exch2_name;
  record.exch3_name = setup.exch3_name;
  record.year = std::move(year);
  record.print_while_logging = setup.print_while_logging;
  record.same_station_rule = setup.same_station_rule;
  put_point_schedule(p.points, record);
  record.multiplier = p.multiplier;
  return record;
}

// The log's setup, point schedule and multiplier taken from a saved setup record; the names
// without the blanks that fill their fields.
void take_setup_record(LogProgram& p, const SetupRecord& record) {
  ContestSetup& setup = p.setup;
  setup.operator_call = drop_trailing_blanks(record.operator_call);
  setup.contest_name = drop_trailing_blanks(record.contest_name);
  setup.exch2_name = drop_trailing_blanks(record.exch2_name);
  setup.exch3_name = drop_trailing_blanks(record.exch3_name);
  setup.print_while_logging = record.print_while_logging;
  setup.same_station_rule = record.same_station_rule;
  p.points = point_schedule_of(record);
  p.multiplier = record.multiplier;
}

// A line of its own, centred on the row; one longer than the row is cut to it.
void put_centred(Console& c, int row, const std::string& line) {
  const std::string shown = line.substr(0, static_cast<std::size_t>(kColumns));
  c.put_at(row, 1 + (kColumns - static_cast<int>(shown.size())) / 2, {shown});
}

// The record numbers, as many as fit in `room` characters, "and N more" for the rest.
std::string record_numbers(const std::vector<int>& numbers, std::size_t room) {
  std::string text;
  for (std::size_t shown = 0; shown < numbers.size(); ++shown) {
    const std::string longer = text + (shown == 0 ? "" : ", ") + std::to_string(numbers[shown]);
    const std::size_t left = numbers.size() - shown - 1;
    const std::string rest = left == 0 ? "" : " and " + std::to_string(left) + " more";
    if (shown > 0 && longer.size() + rest.size() > room) {
      return text + " and " + std::to_string(numbers.size() - shown) + " more";
    }
    text = longer;
  }
  return text;
}

// What the restore found wrong with the contact file and kept or cut, once, before the log
// goes on: damaged records kept as they are, a torn last record cut off.
void show_restore_repairs(Console& c, const ContactFileScan& scan, int torn_bytes) {
  c.clear_screen();
  if (!scan.damaged.empty()) {
    const bool one = scan.damaged.size() == 1;
    const std::string head = "Drive A: holds " + std::to_string(scan.damaged.size()) +
                             " damaged contact " + (one ? "record: number " : "records: numbers ");
    put_centred(c, 9, head + record_numbers(scan.damaged, kColumns - head.size() - 1) + ".");
    put_centred(c, 11,
                std::string(one ? "It is" : "They are") +
                    " kept on the disk as found and counted as contacts;");
    put_centred(c, 12, "new contacts follow record " + std::to_string(scan.count) + ".");
  }
  if (torn_bytes > 0) {
    put_centred(c, 15,
                "A torn last record of " + std::to_string(torn_bytes) +
                    (torn_bytes == 1 ? " byte" : " bytes") + " was cut off the contact file.");
  }
}

// The frequencies of the restored log's contacts. They are extra to the log: a frequency file
// that is not there, or cannot be read, leaves the contacts without them.
void read_contact_frequencies(LogProgram& p) {
  Drives& drives = p.platform.drives;
  p.contact_frequencies.clear();
  const std::vector<std::string> names = drives.list_files(kRestoreDrive);
  if (std::find(names.begin(), names.end(), kFrequencyFile) == names.end()) return;
  std::string records;
  try {
    records =
        drives.read_records(kRestoreDrive, kFrequencyFile, kFrequencyRecordLength, 1, kMaxContacts);
  } catch (const RunError&) {
    return;
  }
  const std::string_view bytes = records;
  for (std::size_t at = 0; at + kFrequencyRecordLength <= bytes.size();
       at += kFrequencyRecordLength) {
    p.contact_frequencies.push_back(decode_frequency(bytes.substr(at, kFrequencyRecordLength)));
  }
}

void write_field_day_record(LogProgram& p) {
  p.platform.drives.write_record(p.setup.data_drive, kFieldDayFile, kFieldDayRecordLength, 1,
                                 encode(p.field_day));
}

// The duplicate keys of the saved contacts on the restore drive, counted on the screen. The
// log is read to the end of the file: a damaged record in it hides none of the contacts after
// it, and the next contact is stored after the last of them. The file is read a piece at a
// time, so that its bytes are never held whole beside the keys built from them.
ContactFileScan restore_dupe_keys(LogProgram& p) {
  ContactFileScan scan;
  p.dupe_keys.clear();
  int number = 0;
  // Records read since the last contact that hold none: damaged ones once a contact follows
  // them, past the end of the log when none does.
  int without_contact = 0;
  const auto take = [&](std::string_view records) {
    for (std::size_t at = 0; at < records.size(); at += kContactRecordLength) {
      ++number;
      const std::string_view bytes = records.substr(at, kContactRecordLength);
      if (!holds_contact(bytes)) {
        ++without_contact;
        continue;
      }
      // A damaged record keeps its place in the count, with a key no call sign matches.
      for (int damaged = number - without_contact; damaged < number; ++damaged) {
        scan.damaged.push_back(damaged);
        p.dupe_keys.add(std::string());
        p.console.put_at(11, 35, {text_form(static_cast<float>(damaged))});
      }
      without_contact = 0;
      p.dupe_keys.add(stored_dupe_key(bytes), deleted_entry(decode_contact(bytes)));
      p.console.put_at(11, 35, {text_form(static_cast<float>(number))});
      scan.count = number;
    }
  };
  p.platform.drives.read_records_in_pieces(kRestoreDrive, kContactFile, kContactRecordLength, 1,
                                           kMaxContacts, kRestorePieceRecords, take);
  return scan;
}

}  // namespace

void write_contact(LogProgram& p) {
  const int number = p.contact_count + 1;
  if (number > kMaxContacts) throw RunError(error_number::subscript_out_of_range, "log full");
  // A CQ contest stores the plain contact number too.
  p.contact_number_text = text_form(static_cast<float>(number));
  ContactRecord record;
  record.dupe_key = p.entry.dupe_key;
  record.call_sign = p.entry.call_sign;
  record.date = p.clock_texts.date_text;
  record.time = p.clock_texts.last_time + p.clock_texts.zone_letter;
  record.band = band_stamp(p.choice.current_band);
  record.mode = p.choice.current_mode;
  record.exchange_2 = p.entry.exchange_2;
  record.exchange_3 = p.setup.exch3_name.empty() ? std::string() : p.entry.exchange_3;
  record.number = p.contact_number_text;
  p.platform.drives.add_record(p.setup.data_drive, kContactFile, kContactRecordLength, number,
                               encode(record));
}

void store_setup(LogProgram& p) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", p.platform.clock.now().year);
  p.platform.drives.write_record(p.setup.data_drive, kSetupFile, kSetupRecordLength, 1,
                                 encode(to_setup_record(p, year)));
  p.platform.drives.hold_log(p.setup.data_drive, kSetupFile, kLogFiles);
  if (p.setup.is_field_day()) write_field_day_record(p);
}

void write_setup(LogProgram& p) {
  p.console.clear_screen();
  try {
    store_setup(p);
  } catch (const DriveInUse& refusal) {
    show_drive_in_use(p.console, refusal.drive(), refusal.holder());
    press_any_key(p);
  } catch (const RunError& error) {
    error_recovery(p, error.number());
  }
}

void show_drive_in_use(Console& c, char drive, long holder) {
  c.clear_screen();
  put_centred(c, 12, std::string("Drive ") + drive + ": is in use by another log.");
  if (holder > 0) put_centred(c, 14, "It is held by process " + std::to_string(holder) + ".");
}

bool claim_drive(LogProgram& p, char drive) {
  const DriveClaim claim = p.platform.drives.claim(drive);
  if (claim.granted) return true;
  show_drive_in_use(p.console, drive, claim.holder);
  press_any_key(p);
  return false;
}

bool claim_drive_if_ready(LogProgram& p, char drive) {
  try {
    return claim_drive(p, drive);
  } catch (const RunError&) {
    return true;
  }
}

RestoreOutcome restore_log(LogProgram& p) {
  Console& c = p.console;
  Drives& drives = p.platform.drives;
  c.clear_screen();
  set_colours(c, colour::kNormal);
  p.paging.first_header_pending = true;
  p.setup.data_drive = kRestoreDrive;
  paint(c, kRestoreDiskSpans);
  press_any_key(p);
  if (!claim_drive(p, kRestoreDrive)) return RestoreOutcome::drive_in_use;
  c.clear_screen();
  c.put_at(10, 32, {"PLEASE  WAIT"});

  const std::string setup_bytes =
      drives.read_record(kRestoreDrive, kSetupFile, kSetupRecordLength, 1);
  if (never_written(setup_bytes)) {
    c.clear_screen();
    c.put_at(12, 26, {"Drive A: holds no saved log."});
    press_any_key(p);
    return RestoreOutcome::no_saved_log;
  }

  const int torn_bytes = drives.cut_torn_tail(kRestoreDrive, kContactFile, kContactRecordLength);
  const ContactFileScan scan = restore_dupe_keys(p);
  p.restored_count = static_cast<int>(p.dupe_keys.size());
  p.contact_count = contact_total(p.tallies, p.restored_count);
  show_total(c, p.contact_count);
  c.clear_screen();

  take_setup_record(p, decode_setup(setup_bytes));
  if (p.setup.is_field_day()) read_field_day_record(p);
  read_contact_frequencies(p);
  drives.hold_log(kRestoreDrive, kSetupFile, kLogFiles);
  c.clear_screen();
  if (!scan.damaged.empty() || torn_bytes > 0) {
    show_restore_repairs(c, scan, torn_bytes);
    press_any_key(p);
  }
  c.clear_screen();
  return RestoreOutcome::restored;
}

void read_field_day_record(LogProgram& p) {
  p.field_day = decode_field_day(
      p.platform.drives.read_record(kRestoreDrive, kFieldDayFile, kFieldDayRecordLength, 1));
}

void move_old_log_aside(LogProgram& p) {
  const char drive = p.setup.data_drive;
  Drives& drives = p.platform.drives;
  const std::vector<std::string> names = drives.list_files(drive);
  const auto present = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (!present(kContactFile)) return;
  const std::string contacts =
      drives.read_records(drive, kContactFile, kContactRecordLength, 1, kMaxContacts);
  if (contact_log_count(contacts) == 0) return;
  std::vector<std::string> files;
  for (std::string_view name : {kContactFile, kSetupFile, kFieldDayFile, kFrequencyFile}) {
    if (present(name)) files.emplace_back(name);
  }
  drives.move_aside(drive, files, archive_folder_name(p));
}

std::string archive_folder_name(LogProgram& p) {
  const ClockReading now = p.platform.clock.now();
  char folder[40];
  std::snprintf(folder, sizeof folder, "OLD-%04d%02d%02d-%02d%02d%02d", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  return folder;
}

std::span<const NamedScreen> restore_screens() {
  return kScreens;
}

}  // namespace qvlox
