#pragma once
// A station's drive folder for the tests of a club's log, written the way a station's log and
// a replication tool write it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/drives.hpp"
#include "shared/radio_plan.hpp"
#include "shared/records.hpp"
#include "tests/record_builder.hpp"

namespace qvlox::testing {

// A station's drive folder, written record by record as the log writes it.
class StationFolder {
 public:
  StationFolder(const std::filesystem::path& path) : path_(path), drives_(path.parent_path()) {
    std::filesystem::create_directories(path_);
    drives_.map('A', path_);
  }

  // A setup with a `year`, as a log writes it, or with none, as a damaged one reads.
  void setup(std::string_view contest, std::string_view rule = "Y", std::string_view year = "") {
    SetupRecord record;
    record.operator_call = "K1ABC";
    record.contest_name = std::string(contest);
    record.year = std::string(year);
    record.same_station_rule = std::string(rule);
    record.multiplier = 1;
    drives_.write_record('A', kSetupFile, kSetupRecordLength, 1, encode(record));
  }
  void contact(int number, std::string_view call, std::string_view band = "20 Mtr",
               std::string_view mode = "CW", std::string_view time = "18:04:33Z") {
    drives_.write_record('A', kContactFile, kContactRecordLength, number,
                         contact_record(number, call, band, mode, time));
  }
  static std::string contact_record(int number, std::string_view call,
                                    std::string_view band = "20 Mtr", std::string_view mode = "CW",
                                    std::string_view time = "18:04:33Z") {
    return contact_bytes({std::string(call), std::string(band), std::string(mode), "15 Jun 24",
                          std::string(time), "599", ""},
                         number);
  }
  // Puts `bytes` in place of the contact file the way a replicated file arrives: written
  // whole under another name, then renamed over the old one.
  void replace_contacts(const std::string& bytes) {
    const std::filesystem::path temporary = path_ / ".syncthing.QVLOX.DTA.tmp";
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::filesystem::rename(temporary, path_ / kContactFile);
  }
  std::string contacts() const {
    std::ifstream in(path_ / kContactFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_setup_bytes(const std::string& bytes) {
    std::ofstream(path_ / kSetupFile, std::ios::binary | std::ios::trunc) << bytes;
  }
  void write_contacts(const std::string& bytes) {
    std::ofstream(path_ / kContactFile, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Moves the data files into a new folder `name` beside them, as a new log sets an older
  // one aside; the folder is returned.
  std::filesystem::path set_aside(std::string_view name = "OLD-20240615-190000") {
    std::filesystem::path folder = path_ / name;
    std::filesystem::create_directory(folder);
    for (const std::string_view file : {kContactFile, kSetupFile, kFieldDayFile, kFrequencyFile}) {
      if (std::filesystem::exists(path_ / file))
        std::filesystem::rename(path_ / file, folder / file);
    }
    return folder;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  FolderDrives drives_;
};

}  // namespace qvlox::testing
