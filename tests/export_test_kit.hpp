#pragma once
// The real reporter binary run as a script or cron would run it, on a small log written to
// drive A: of a test platform; and the log's records and the ADIF expected of it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/test_platform.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {

namespace fs = std::filesystem;

inline std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A word for /bin/sh, in single quotes.
inline std::string shell_quoted(std::string_view word) {
  std::string quoted = "'";
  for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs build/`program` (or `program`, a whole path) with `--home <tp.home>` and `args` as cron
// would: no terminal (standard input from /dev/null, output to files) and an environment of PATH,
// HOME and `environment` alone, so no TERM. The sanitizers' settings of the test run are passed on.
inline Outcome run_program_job(TestPlatform& tp, std::string_view program,
                               const std::vector<std::string>& args,
                               const std::vector<std::string>& environment = {"TZ=UTC0"}) {
  const fs::path out = tp.home / "run.out";
  const fs::path err = tp.home / "run.err";
  // A deadline, so that a program that hangs fails the test instead of holding it up.
  std::string command =
      "timeout 60 env -i PATH=/usr/bin:/bin HOME=" + shell_quoted(tp.home.string());
  for (const char* sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(sanitizer)) {
      command += " " + shell_quoted(std::string(sanitizer) + "=" + value);
    }
  }
  for (const std::string& variable : environment) command += " " + shell_quoted(variable);
  command += " " + shell_quoted((fs::path(QVLOX_BINARY_DIR) / program).string());
  command += " --home " + shell_quoted(tp.home.string());
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  command += " <" + shell_quoted("/dev/null") + " >" + shell_quoted(out.string()) + " 2>" +
             shell_quoted(err.string());
  const int raw = std::system(command.c_str());
  Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file_text(out), file_text(err)};
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

inline Outcome run_reporter_job(TestPlatform& tp, const std::vector<std::string>& args,
                                const std::vector<std::string>& environment = {"TZ=UTC0"}) {
  return run_program_job(tp, "reporter", args, environment);
}

// The Field Day log of W1XYZ: contacts on HF, VHF and an extra band, in every fixed mode but
// ASCII and in two extra modes, stamped Z, U and L (on summer time in the test's zone), with a
// deleted entry, an unreadable record, a band neither format names (3 Mtr) and an extra mode
// ADIF lacks (XYZ). Bonus 300, multiplier 2, phone 1 point and every other mode 2.
inline SetupRecord field_day_setup() {
  SetupRecord setup = test_setup();
  setup.bonus_points = 300;
  setup.points_voice = 1;
  setup.points_code = setup.points_rtty = setup.points_sstv = setup.points_ascii = 2;
  setup.points_amtor = setup.points_packet = setup.points_extra = 2;
  setup.multiplier = 2;
  return setup;
}

// The exit status of an export or report written without records that cannot be read, as
// that of the Field Day log below (its unreadable record).
inline constexpr int kWrittenWithContactsLeftOut = 3;

inline std::vector<Contact> field_day_contacts() {
  return {
      {"K1ABC", "20 Mtr", "CW", "22 Jun 24", "18:04:00Z", "5A", "NH"},
      {"W2XYZ", "40 Mtr", "VOICE", "22 Jun 24", "23:30:15L", "2A", "ENY"},
      deleted_entry("22 Jun 24"),
      {"VE3AAA", " 2 Mtr", "RTTY", "23 Jun 24", "01:02:03U", "1D", "ON"},
      {"N0CALL", "1.2 Mtr", "PACK", "23 Jun 24", "02:00:00Z", "3F", "CO"},
      {"AA1AA", "10 GHz", "SSTV", "23 Jun 24", "03:00:00Z", "1B", "WMA"},
      {"KB1XX", "3 Mtr", "CW", "23 Jun 24", "04:00:00Z", "2A", "ME"},
      {"W9ZZ", "15 Mtr", "PSK31", "23 Jun 24", "05:00:00Z", "4A", "IL"},
      {"K\x01X", "20 Mtr", "CW", "23 Jun 24", "05:30:00Z", "1A", "CT"},  // unreadable
      {"K5QQ", "160 Mtr", "XYZ", "23 Jun 24", "06:00:00Z", "1E", "STX"},
      {"VA2ZZ", "80 Mtr", "AMTOR", "23 Jun 24", "07:00:00L", "2B", "QC"},
  };
}

// A sprint with an RST: local times in winter and summer, RTTY and ASCII, an extra mode ADIF
// names (FT8), text outside ASCII, and every header option.
inline SetupRecord sprint_setup(std::string contest = "SPRINT") {
  SetupRecord setup;
  setup.operator_call = "K1ABC";
  setup.contest_name = std::move(contest);
  setup.exch2_name = "RST";
  setup.exch3_name = "STATE";
  setup.year = "2024";
  setup.print_while_logging = "N";
  setup.same_station_rule = "Y";
  setup.points_voice = setup.points_code = setup.points_rtty = setup.points_ascii = 1;
  setup.multiplier = 1;
  return setup;
}

inline std::vector<Contact> sprint_contacts() {
  return {
      {"W1AW", "20 Mtr", "CW", "15 Jan 24", "12:00:00L", "599", "CT"},
      {"N2XX", "10 Mtr", "VOICE", "15 Jul 24", "12:00:00L", "59", "NY"},
      {"K3YY", "40 Mtr", "RTTY", "15 Jul 24", "13:00:00Z", "599", "PA"},
      {"VE2ZZ", "15 Mtr", "ASCII", "15 Jul 24", "14:00:00U", "599",
       "QU\x90"
       "BEC"},  // QUÉBEC
      {"K4AA", " 6 Mtr", "FT8", "15 Jul 24", "15:00:00z", "-10", "FL"},
  };
}

// A time zone of the eastern United States written as a POSIX rule, so that no zone files are
// needed: UTC-5, and UTC-4 from the second Sunday of March to the first Sunday of November.
inline constexpr std::string_view kEasternZone = "TZ=EST5EDT,M3.2.0,M11.1.0";

inline void write_log(TestPlatform& tp, const SetupRecord& setup,
                      const std::vector<Contact>& contacts) {
  tp.write_file('A', kSetupFile, encode(setup));
  tp.write_file('A', kContactFile, log_bytes(contacts, KeyOf::call_band_and_mode));
}

// A contact logged with a radio, and what each format makes of it.
struct RadioContact {
  std::string band;
  std::string mode;
  std::int64_t hertz;      // 0: none in the frequency file
  std::string radio_mode;  // as the frequency file keeps it
  std::string cabrillo;    // frequency field and mode
  std::string adif_freq;   // empty: no FREQ
  std::string adif_mode;
  std::string adif_submode;
};

// Contacts of the sprint log with their radio's frequency: kHz on HF, band codes above, the
// radio's USB or LSB as the submode of SSB and its FM or AM as the mode, 60 m by its kHz (the
// band Cabrillo has no name for), a contact whose band
// was corrected away from its frequency, ones without a frequency and one after the end of the
// frequency file.
inline std::vector<RadioContact> radio_contacts() {
  return {
      {"40 Mtr", "CW", 7030000, "CW", "7030 CW", "7.030000", "CW", ""},
      {"20 Mtr", "VOICE", 14250000, "USB", "14250 PH", "14.250000", "SSB", "USB"},
      {"80 Mtr", "VOICE", 3850000, "LSB", "3850 PH", "3.850000", "SSB", "LSB"},
      {" 2 Mtr", "VOICE", 146520000, "FM", "144 PH", "146.520000", "FM", ""},
      {"17 Mtr", "FT8", 18100000, "PKTUSB", "18100 DG", "18.100000", "FT8", ""},
      {"10 Mtr", "CW", 28000500, "CW", "28000 CW", "28.000500", "CW", ""},
      {"1.2 Mtr", "VOICE", 222100000, "USB", "222 PH", "222.100000", "SSB", "USB"},
      {"10 Mtr", "VOICE", 29000000, "AM", "29000 PH", "29.000000", "AM", ""},
      {"60 Mtr", "CW", 5357000, "CW", "5357 CW", "5.357000", "CW", ""},
      {"40 Mtr", "VOICE", 0, "", "7000 PH", "", "SSB", ""},
      {"20 Mtr", "CW", 7025000, "CW", "14000 CW", "", "CW", ""},
      {"15 Mtr", "CW", 0, "", "21000 CW", "", "CW", ""},
      {"12 Mtr", "CW", 0, "", "24890 CW", "", "CW", ""},  // after the last frequency record
  };
}

// The sprint log of `contacts` on drive A:, a minute apart from 13:00Z, with its frequency
// file.
inline void write_radio_log(TestPlatform& tp, const std::vector<RadioContact>& contacts) {
  SetupRecord setup = sprint_setup();
  setup.points_rtty = setup.points_ascii = 0;
  std::string records;
  std::string frequencies;
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const RadioContact& c = contacts[i];
    const std::string time = "13:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00Z";
    records += contact_bytes(
        {"W" + std::to_string(i) + "AW", c.band, c.mode, "15 Jul 24", time, "599", "CT"},
        static_cast<int>(i + 1), KeyOf::call_band_and_mode);
    if (i + 1 < contacts.size()) {
      frequencies += c.hertz == 0 ? std::string(kFrequencyRecordLength, '\0')
                                  : encode_frequency({c.hertz, c.radio_mode});
    }
  }
  tp.write_file('A', kSetupFile, encode(setup));
  tp.write_file('A', kContactFile, records);
  tp.write_file('A', kFrequencyFile, frequencies);
}

// The lines of a CR LF text; a line not ended by CR LF shows as itself with "<no CR LF>".
inline std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline void expect_lines(const std::string& text, const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = crlf_lines(text);
  for (std::size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
    EXPECT_EQ(i < lines.size() ? lines[i] : "<missing>",
              i < expected.size() ? expected[i] : "<none>")
        << "line " << i + 1;
  }
}

// What breaks the Cabrillo 3.0 rules in `text`, one line per fault; empty when none: the CR LF
// lines from START-OF-LOG: 3.0 to END-OF-LOG:, ASCII only, known header tags with the values
// their lists allow, then QSO lines of frequency or band code, mode, date, time and equal
// halves of call and exchange, every line with as many fields, in time order.
inline std::vector<std::string> cabrillo_faults(const std::string& text) {
  std::vector<std::string> faults;
  const auto in_list = [](std::string_view value, std::string_view list) {
    return (" " + std::string(list) + " ").find(" " + std::string(value) + " ") !=
           std::string::npos;
  };
  const auto all_of = [](std::string_view value, auto accepts) {
    return !value.empty() && std::all_of(value.begin(), value.end(), accepts);
  };
  const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) > 126 ||
        (static_cast<unsigned char>(ch) < 32 && ch != '\r' && ch != '\n')) {
      faults.push_back("a byte outside printable ASCII");
      break;
    }
  }
  const std::vector<std::string> lines = crlf_lines(text);
  if (lines.empty() || lines.front() != "START-OF-LOG: 3.0") faults.push_back("no START-OF-LOG");
  if (lines.empty() || lines.back() != "END-OF-LOG:") faults.push_back("no END-OF-LOG at the end");
  constexpr std::string_view kTags =
      "START-OF-LOG END-OF-LOG CONTEST CALLSIGN LOCATION CATEGORY-OPERATOR CATEGORY-STATION "
      "CATEGORY-TRANSMITTER CATEGORY-POWER CATEGORY-ASSISTED CATEGORY-BAND CATEGORY-MODE "
      "CATEGORY-TIME CATEGORY-OVERLAY CLAIMED-SCORE CLUB NAME EMAIL OPERATORS SOAPBOX "
      "CREATED-BY QSO";
  constexpr std::string_view kBandCodes =
      "50 70 144 222 432 902 1.2G 2.3G 3.4G 5.7G 10G 24G 47G 75G 122G 134G 241G LIGHT";
  std::size_t qso_fields = 0;
  std::string last_moment;
  bool in_qsos = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + " \"" + line + "\": ";
    const std::size_t colon = line.find(':');
    const std::string tag = line.substr(0, colon);
    if (colon == std::string::npos || !in_list(tag, kTags)) {
      faults.push_back(where + "no known tag");
      continue;
    }
    if (colon + 1 < line.size() && line[colon + 1] != ' ') faults.push_back(where + "no blank");
    const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
    if (tag != "QSO") {
      if (in_qsos && tag != "END-OF-LOG") faults.push_back(where + "a header line after a QSO");
      const auto upper_word = [&](char ch) {
        return (ch >= 'A' && ch <= 'Z') || digit(ch) || ch == '-';
      };
      if (tag == "CONTEST" && !all_of(value, upper_word)) faults.push_back(where + "bad name");
      if (tag == "CALLSIGN" && value.empty()) faults.push_back(where + "no call");
      if (tag == "CLAIMED-SCORE" && !all_of(value, digit)) faults.push_back(where + "bad score");
      const std::pair<std::string_view, std::string_view> lists[] = {
          {"CATEGORY-OPERATOR", "SINGLE-OP MULTI-OP CHECKLOG"},
          {"CATEGORY-STATION",
           "DISTRIBUTED FIXED MOBILE PORTABLE ROVER ROVER-LIMITED ROVER-UNLIMITED EXPEDITION HQ "
           "SCHOOL EXPLORER"},
          {"CATEGORY-TRANSMITTER", "ONE TWO LIMITED UNLIMITED SWL"},
          {"CATEGORY-POWER", "HIGH LOW QRP"}};
      for (const auto& [list_tag, list] : lists) {
        if (tag == list_tag && !in_list(value, list)) faults.push_back(where + "not on its list");
      }
      continue;
    }
    in_qsos = true;
    std::vector<std::string> fields;
    std::istringstream words(value);
    for (std::string word; words >> word;) fields.push_back(word);
    if (value.find("  ") != std::string::npos) faults.push_back(where + "two blanks");
    if (fields.size() < 6 || fields.size() % 2 != 0) {
      faults.push_back(where + "uneven call and exchange halves");
      continue;
    }
    if (qso_fields == 0) qso_fields = fields.size();
    if (fields.size() != qso_fields) faults.push_back(where + "a field count of its own");
    if (!all_of(fields[0], digit) && !in_list(fields[0], kBandCodes)) {
      faults.push_back(where + "bad frequency");
    }
    if (!in_list(fields[1], "CW PH FM RY DG")) faults.push_back(where + "bad mode");
    const std::string& date = fields[2];
    const bool date_ok = date.size() == 10 && date[4] == '-' && date[7] == '-' &&
                         all_of(date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2), digit);
    const std::string& time = fields[3];
    const bool time_ok = time.size() == 4 && all_of(time, digit) && time.substr(0, 2) < "24" &&
                         time.substr(2) < "60";
    if (!date_ok || !time_ok) faults.push_back(where + "bad date or time");
    const std::string moment = date + " " + time;
    if (moment < last_moment) faults.push_back(where + "out of time order");
    last_moment = std::max(last_moment, moment);
  }
  return faults;
}

using AdifRecord = std::vector<std::pair<std::string, std::string>>;

// An ADIF record as the export writes it: the contact's fields, then the station's call and
// `exchange`; a field whose value is empty is not written.
inline AdifRecord adif_record(std::string call, std::string date, std::string time,
                              std::string band, std::string mode, std::string submode,
                              std::string station, const AdifRecord& exchange) {
  AdifRecord fields = {{"CALL", std::move(call)},
                       {"QSO_DATE", std::move(date)},
                       {"TIME_ON", std::move(time)},
                       {"BAND", std::move(band)},
                       {"MODE", std::move(mode)},
                       {"SUBMODE", std::move(submode)},
                       {"STATION_CALLSIGN", std::move(station)}};
  fields.insert(fields.end(), exchange.begin(), exchange.end());
  std::erase_if(fields, [](const auto& field) { return field.second.empty(); });
  return fields;
}

// An ADIF record of the sprint log of K1ABC: the RST received, and the exchange as sent.
inline AdifRecord sprint_adif_record(std::string call, std::string date, std::string time,
                                     std::string band, std::string mode, std::string submode,
                                     const std::string& rst, const std::string& state) {
  return adif_record(std::move(call), std::move(date), std::move(time), std::move(band),
                     std::move(mode), std::move(submode), "K1ABC",
                     {{"RST_RCVD", rst}, {"SRX_STRING", rst + " " + state}});
}

// The ADIF records of the Field Day log in the eastern zone, in UTC time order: KB1XX (3 Mtr)
// and K5QQ (XYZ) are left out, as are the deleted entry and the unreadable record.
inline std::vector<AdifRecord> field_day_adif_records() {
  const auto record = [](std::string call, std::string date, std::string time, std::string band,
                         std::string mode, std::string submode, const std::string& klass,
                         const std::string& section) {
    return adif_record(std::move(call), std::move(date), std::move(time), std::move(band),
                       std::move(mode), std::move(submode), "W1XYZ",
                       {{"SRX_STRING", klass + " " + section},
                        {"CONTEST_ID", "ARRL-FIELD-DAY"},
                        {"CLASS", klass},
                        {"ARRL_SECT", section}});
  };
  return {
      record("K1ABC", "20240622", "180400", "20m", "CW", "", "5A", "NH"),
      record("VE3AAA", "20240623", "010203", "2m", "RTTY", "", "1D", "ON"),
      record("N0CALL", "20240623", "020000", "1.25m", "PKT", "", "3F", "CO"),
      record("AA1AA", "20240623", "030000", "3cm", "SSTV", "", "1B", "WMA"),
      record("W2XYZ", "20240623", "033015", "40m", "SSB", "", "2A", "ENY"),
      record("W9ZZ", "20240623", "050000", "15m", "PSK", "PSK31", "4A", "IL"),
      record("VA2ZZ", "20240623", "110000", "80m", "TOR", "AMTORFEC", "2B", "QC"),
  };
}

}  // namespace qvlox::testing
