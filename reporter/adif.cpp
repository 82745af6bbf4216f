// The ADIF 3.1 file (.adi): a header, then one record per contact. Every value is ASCII, so
// a field's length in bytes is its length in characters.

#include <cstdio>

#include "club/export_names.hpp"
#include "reporter/export_files.hpp"
#include "shared/cp437.hpp"
#include "shared/version.hpp"

namespace qvlox::reporter {
namespace {

constexpr std::string_view kAdifVersion = "3.1.4";
constexpr std::string_view kFieldDayContestId = "ARRL-FIELD-DAY";

// "<NAME:LENGTH>value " for a value that is not empty.
void add_field(std::string& out, std::string_view name, std::string_view value) {
  // Callers pass optional values unchecked and rely on this to leave the field out.
  if (value.empty()) return;
  out += '<';
  out += name;
  out += ':';
  // The length covers the value without the blank after it: BAND with 20m becomes "<BAND:3>20m ".
  out += std::to_string(value.size());
  out += '>';
  out += value;
  out += ' ';
}

// `format` must ask for no more than three values, all ints. "%04d%02d%02d" with 2024, 6 and 15
// gives "20240615".
std::string digits(const char* format, int a, int b, int c) {
  char text[40];  // room for three ints of any size
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

void add_header(std::string& out, std::time_t created) {
  std::tm utc{};
  gmtime_r(&created, &utc);
  const std::string timestamp =
      digits("%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday) + " " +
      digits("%02d%02d%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
  // Not "ADIF ..." first: file(1) and mail filters take a file that begins so for AAC audio.
  out += "Log exported by qvlox as ADIF\r\n";
  add_field(out, "ADIF_VER", kAdifVersion);
  add_field(out, "PROGRAMID", "qvlox");
  add_field(out, "PROGRAMVERSION", kQvloxVersion);
  add_field(out, "CREATED_TIMESTAMP", timestamp);
  out += "<EOH>\r\n";
}

bool is_rst(std::string_view exchange_name) {
  return exchange_name == "RST";
}

}  // namespace

// Every contact ends either as a record counted in `written` or as one line in `notes`.
// export_summary works from the number of notes, so a note added here for another reason would be
// counted as a missing band or mode.
ExportFile adif_file(const ExportLog& log, const ExportSettings& settings, std::time_t created) {
  ExportFile file;
  add_header(file.bytes, created);
  for (const ExportContact& contact : log.contacts) {
    const auto band = band_names(contact.band);
    // A voice contact takes the voice mode its radio gave, the one of the options without.
    const std::string_view radio_voice =
        contact.frequency ? adif_voice_mode_of_radio(contact.frequency->mode) : "";
    const auto mode =
        adif_mode(contact.mode, radio_voice.empty() ? settings.voice_mode : radio_voice);
    if (!band || band->adif.empty() || !mode) {
      // The band is blamed first: when neither band nor mode has a name, the note gives the band.
      // A band can also be known and still have an empty ADIF name.
      const bool band_named = band && !band->adif.empty();
      file.notes.push_back(contact_label(contact) + " left out: ADIF has no " +
                           (band_named ? "mode \"" + cp437_to_ascii(contact.mode)
                                       : "band \"" + cp437_to_ascii(contact.band)) +
                           "\"");
      continue;
    }
    ++file.written;
    // Called after the check above, so a contact left out brings no remark about its exchange.
    const std::string exchange_2 =
        exchange_word(contact, log.exch2_name, contact.exchange_2, file.remarks);
    const std::string exchange_3 =
        exchange_word(contact, log.exch3_name, contact.exchange_3, file.remarks);
    std::string received = exchange_2;
    // The blank goes in when both parts are there: "3A" and "CT" give "3A CT", and "CT" alone
    // stays "CT".
    if (!received.empty() && !exchange_3.empty()) received += ' ';
    received += exchange_3;

    std::string& out = file.bytes;
    const ClockReading& utc = contact.utc;
    add_field(out, "CALL", cp437_to_ascii(contact.call_sign));
    add_field(out, "QSO_DATE", digits("%04d%02d%02d", utc.year, utc.month, utc.day));
    add_field(out, "TIME_ON", digits("%02d%02d%02d", utc.hour, utc.minute, utc.second));
    add_field(out, "BAND", band->adif);
    if (contact.frequency) add_field(out, "FREQ", adif_frequency(contact.frequency->hertz));
    add_field(out, "MODE", mode->mode);
    // The radio's mode says the submode where the stamped mode leaves it open (USB or LSB of
    // SSB).
    add_field(out, "SUBMODE",
              !mode->submode.empty() || !contact.frequency
                  ? mode->submode
                  : adif_submode_of_radio(mode->mode, contact.frequency->mode));
    add_field(out, "STATION_CALLSIGN", cp437_to_ascii(contact.own_call));
    // In a club's log, the station of the club that logged it, as a field of this program's own.
    if (!contact.station.empty()) {
      add_field(out, "APP_QVLOX_STATION", ascii_of_option(contact.station));
    }
    // The item's name in the log decides which part is the report, the second exchange first. With
    // neither named RST the field is left out, and the value still stands in SRX_STRING.
    if (is_rst(log.exch2_name)) {
      add_field(out, "RST_RCVD", exchange_2);
    } else if (is_rst(log.exch3_name)) {
      add_field(out, "RST_RCVD", exchange_3);
    }
    add_field(out, "SRX_STRING", received);
    if (log.is_field_day()) {
      add_field(out, "CONTEST_ID", kFieldDayContestId);
      add_field(out, "CLASS", exchange_2);
      add_field(out, "ARRL_SECT", exchange_3);
    }
    out += "<EOR>\r\n";
  }
  return file;
}

std::string export_summary(const ExportLog& log, const ExportFile& file,
                           std::string_view format_name) {
  // The notes cover both kinds, so the Field Day ones are taken off here and added again below as
  // their own count. With 5 notes, 2 of them for such bands, 3 are unnamed and the sum gains 5,
  // not 7.
  const int unnamed = static_cast<int>(file.notes.size()) - file.not_field_day_bands;
  const int left_out =
      log.deleted + log.unreadable + unnamed + log.repeats + log.damaged + file.not_field_day_bands;
  std::string line =
      std::to_string(file.written) + (file.written == 1 ? " contact" : " contacts") + " written, ";
  if (left_out == 0) return line + "none left out";
  // These three counts are shown even at zero, the later ones when above it: "12 contacts written,
  // 3 left out: 1 deleted, 0 unreadable, 2 on a band or mode ADIF has no name for".
  line += std::to_string(left_out) + " left out: " + std::to_string(log.deleted) + " deleted, " +
          std::to_string(log.unreadable) + " unreadable, " + std::to_string(unnamed) +
          " on a band or mode " + std::string(format_name) + " has no name for";
  if (file.not_field_day_bands > 0) {
    line += ", " + std::to_string(file.not_field_day_bands) + " on a band Field Day does not score";
  }
  if (log.repeats > 0) {
    line += ", " + std::to_string(log.repeats) + (log.repeats == 1 ? " repeat" : " repeats") +
            " of a key";
  }
  if (log.damaged > 0) {
    line += ", " + std::to_string(log.damaged) +
            (log.damaged == 1 ? " damaged record" : " damaged records");
  }
  return line;
}

std::string ascii_of_option(std::string_view utf8) {
  // Options are UTF-8 while the log's text is CP437. Going through CP437 gives both the same
  // conversion to ASCII.
  return cp437_to_ascii(utf8_to_cp437(utf8));
}

std::string exchange_word(const ExportContact& contact, std::string_view item_name,
                          std::string_view stored, std::vector<std::string>& remarks) {
  // Converted first, so a blank that the conversion itself produces is removed too.
  const std::string ascii = cp437_to_ascii(stored);
  std::string word;
  for (char ch : ascii) {
    if (ch != ' ') word += ch;
  }
  // Compared with the converted text, not the stored one: "3 A" written as "3A" brings a remark, a
  // change made by the conversion alone does not.
  if (word != ascii) {
    remarks.push_back(contact_label(contact) + ": " + cp437_to_ascii(item_name) + " \"" + ascii +
                      "\" written as \"" + word + "\"");
  }
  return word;
}

}  // namespace qvlox::reporter
