#pragma once
// The three data files: names, fixed-length record layouts, encodings and the end-of-log test.
// One layout table per record type serves both the reader and the writer.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qvlox {

inline constexpr std::string_view kContactFile = "QVLOX.DTA";
inline constexpr std::string_view kSetupFile = "QVLOX-1.DTA";
inline constexpr std::string_view kFieldDayFile = "QVLOX-2.DTA";

// The files of a log, as a drive that holds one keeps them.
inline constexpr std::array<std::string_view, 3> kLogFiles{kContactFile, kSetupFile, kFieldDayFile};
// How the folder begins that a new log moves an older one into, beside the drive's files.
inline constexpr std::string_view kSetAsidePrefix = "OLD-";

inline constexpr int kContactRecordLength = 87;
inline constexpr int kSetupRecordLength = 106;
inline constexpr int kFieldDayRecordLength = 36;
// reporter reads only the first 64 bytes of the setup record.
inline constexpr int kSetupHeadLength = 64;
inline constexpr int kMaxContacts = 4000;

// One logged contact. Every field is kept as the text the file holds, trailing blanks
// included when read back; `number` keeps its leading blank (" 12").
struct ContactRecord {
  std::string dupe_key;
  std::string call_sign;
  std::string date;
  std::string time;
  std::string band;
  std::string mode;
  std::string exchange_2;
  std::string exchange_3;
  std::string number;
};

struct SetupRecord {
  std::string operator_call;
  std::string contest_name;
  std::string exch2_name;
  std::string exch3_name;
  std::string year;
  std::string print_while_logging;
  std::string same_station_rule;
  float bonus_points = 0;
  float points_voice = 0;
  float points_code = 0;
  float points_rtty = 0;
  float points_sstv = 0;
  float points_ascii = 0;
  float points_amtor = 0;
  float points_packet = 0;
  float points_extra = 0;
  float multiplier = 0;
};

struct FieldDayRecord {
  float packet_radio = 0;
  float emergency_power = 0;
  float public_relations = 0;
  float message_origination = 0;
  float message_relay = 0;
  float satellite_qso = 0;
  float natural_power = 0;
  float w1aw_message = 0;
  float mars_contact = 0;
};

template <class Record>
struct TextField {
  std::string Record::*member;
  int offset;  // from 0
  int width;
};

template <class Record>
struct NumberField {
  float Record::*member;
  int offset;  // from 0
  int width;
};

// The fields by name, for the code that reads them one by one (the duplicate key, the report
// keys); the contact number's single-precision bytes also mark a record as written.
inline constexpr TextField<ContactRecord> kContactDupeKey{&ContactRecord::dupe_key, 0, 18};
inline constexpr TextField<ContactRecord> kContactCallSign{&ContactRecord::call_sign, 18, 10};
inline constexpr TextField<ContactRecord> kContactDate{&ContactRecord::date, 28, 9};
inline constexpr TextField<ContactRecord> kContactTime{&ContactRecord::time, 37, 9};
inline constexpr TextField<ContactRecord> kContactBand{&ContactRecord::band, 46, 7};
inline constexpr TextField<ContactRecord> kContactMode{&ContactRecord::mode, 53, 5};
inline constexpr TextField<ContactRecord> kContactExchange2{&ContactRecord::exchange_2, 58, 12};
inline constexpr TextField<ContactRecord> kContactExchange3{&ContactRecord::exchange_3, 70, 12};
inline constexpr TextField<ContactRecord> kContactNumber{&ContactRecord::number, 82, 5};
inline constexpr TextField<SetupRecord> kSetupOperatorCall{&SetupRecord::operator_call, 0, 10};
inline constexpr TextField<SetupRecord> kSetupContestName{&SetupRecord::contest_name, 10, 26};
inline constexpr TextField<SetupRecord> kSetupExch2Name{&SetupRecord::exch2_name, 36, 12};
inline constexpr TextField<SetupRecord> kSetupExch3Name{&SetupRecord::exch3_name, 48, 12};
inline constexpr TextField<SetupRecord> kSetupYear{&SetupRecord::year, 60, 4};
inline constexpr TextField<SetupRecord> kSetupPrintWhileLogging{&SetupRecord::print_while_logging,
                                                                64, 1};
inline constexpr TextField<SetupRecord> kSetupSameStationRule{&SetupRecord::same_station_rule, 65,
                                                              1};

inline constexpr std::array<TextField<ContactRecord>, 9> kContactLayout{
    kContactDupeKey, kContactCallSign,  kContactDate,      kContactTime,  kContactBand,
    kContactMode,    kContactExchange2, kContactExchange3, kContactNumber};

inline constexpr std::array<TextField<SetupRecord>, 7> kSetupTextLayout{{
    kSetupOperatorCall,
    kSetupContestName,
    kSetupExch2Name,
    kSetupExch3Name,
    kSetupYear,
    kSetupPrintWhileLogging,
    kSetupSameStationRule,
}};

// The width of every number field of the setup and Field Day records.
inline constexpr int kNumberFieldWidth = 4;

inline constexpr std::array<NumberField<SetupRecord>, 10> kSetupNumberLayout{{
    {&SetupRecord::bonus_points, 66, kNumberFieldWidth},
    {&SetupRecord::points_voice, 70, kNumberFieldWidth},
    {&SetupRecord::points_code, 74, kNumberFieldWidth},
    {&SetupRecord::points_rtty, 78, kNumberFieldWidth},
    {&SetupRecord::points_sstv, 82, kNumberFieldWidth},
    {&SetupRecord::points_ascii, 86, kNumberFieldWidth},
    {&SetupRecord::points_amtor, 90, kNumberFieldWidth},
    {&SetupRecord::points_packet, 94, kNumberFieldWidth},
    {&SetupRecord::points_extra, 98, kNumberFieldWidth},
    {&SetupRecord::multiplier, 102, kNumberFieldWidth},
}};

// The point value fields of the setup record in the order of the modes of the grid (VOICE,
// CW, RTTY, PACK, SSTV, ASCII, AMTOR, extra mode); the record itself keeps another order.
inline constexpr std::array<float SetupRecord::*, 8> kSetupModePoints{
    &SetupRecord::points_voice,  &SetupRecord::points_code, &SetupRecord::points_rtty,
    &SetupRecord::points_packet, &SetupRecord::points_sstv, &SetupRecord::points_ascii,
    &SetupRecord::points_amtor,  &SetupRecord::points_extra};

inline constexpr std::array<NumberField<FieldDayRecord>, 9> kFieldDayLayout{{
    {&FieldDayRecord::packet_radio, 0, kNumberFieldWidth},
    {&FieldDayRecord::emergency_power, 4, kNumberFieldWidth},
    {&FieldDayRecord::public_relations, 8, kNumberFieldWidth},
    {&FieldDayRecord::message_origination, 12, kNumberFieldWidth},
    {&FieldDayRecord::message_relay, 16, kNumberFieldWidth},
    {&FieldDayRecord::satellite_qso, 20, kNumberFieldWidth},
    {&FieldDayRecord::natural_power, 24, kNumberFieldWidth},
    {&FieldDayRecord::w1aw_message, 28, kNumberFieldWidth},
    {&FieldDayRecord::mars_contact, 32, kNumberFieldWidth},
}};

// Where the fields of `layout` end when they follow one another from `start`, each as wide as
// it says, with no gap or overlap between them; -1 when they do not.
template <class Layout>
constexpr int tiled_end(const Layout& layout, int start = 0) {
  int at = start;
  for (const auto& field : layout) {
    if (at < 0 || field.offset != at || field.width <= 0) return -1;
    at += field.width;
  }
  return at;
}

// Each layout fills its record exactly.
static_assert(tiled_end(kContactLayout) == kContactRecordLength);
static_assert(tiled_end(kSetupNumberLayout, tiled_end(kSetupTextLayout)) == kSetupRecordLength);
static_assert(tiled_end(kFieldDayLayout) == kFieldDayRecordLength);

// A value stored left-justified, blank-filled, cut to `width`.
std::string fit_field(std::string_view value, int width);

// Whether a number field keeps `value` as it is: the text the writer stores (field_form, cut
// to kNumberFieldWidth) reads back as the same number. 9999, -999, 1.25, .001 and 1E+3 (1000)
// are kept; 10000, -1000, 12.25, .0001 and 9E38 would come back as other numbers.
bool number_field_holds(float value);

std::string encode(const ContactRecord& record);   // 87 bytes
std::string encode(const SetupRecord& record);     // 106 bytes
std::string encode(const FieldDayRecord& record);  // 36 bytes

// Shorter input reads as if filled with zero bytes.
ContactRecord decode_contact(std::string_view bytes);
SetupRecord decode_setup(std::string_view bytes);  // 64 bytes give the text fields only
FieldDayRecord decode_field_day(std::string_view bytes);

// A record that was never written: zero bytes only (a file without it reads so too).
bool never_written(std::string_view record_bytes);

// The bytes of the number field, read as a little-endian single-precision value, are
// greater than 0: the record was written.
bool holds_contact(std::string_view contact_record_bytes);

// What a contact file holds, read to its end. The log is records 1 to `count`, the last
// record that holds a contact; a record before it that holds none is damaged (a torn block)
// and is kept as it is, counted as a contact.
struct ContactFileScan {
  int count = 0;
  std::vector<int> damaged;  // record numbers, ascending
};
// Reads at most `limit` whole records of `bytes`, the file's bytes as it holds them. A shorter
// last piece is a record whose write never ended (a torn tail): it is never part of the log,
// whatever its bytes, so every reader ends the log where the restore, which cuts it off, does.
ContactFileScan scan_contact_records(std::string_view bytes, int limit = kMaxContacts);
// The scan's count alone, found from the end: a reader that takes only the records after
// those it holds looks at no more than the last ones.
int contact_log_count(std::string_view bytes, int limit = kMaxContacts);
// Records 1 to `count` of a contact file's `bytes` (a scan's count), each decoded as it is:
// a damaged one too.
std::vector<ContactRecord> decode_contacts(std::string_view bytes, int count);

// The text without its trailing blanks, as the fields of a record are compared.
std::string drop_trailing_blanks(std::string_view text);

// The duplicate key a contact record holds, without its trailing blanks.
std::string stored_dupe_key(std::string_view contact_record_bytes);

// A stored contact whose entry a correction deleted: its call sign is blank. It keeps its
// duplicate key, its date and its number.
bool deleted_entry(const ContactRecord& record);

}  // namespace qvlox
