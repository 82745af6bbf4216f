#pragma once
// What the programs need of the machine: the clock, the drives and the printer. Real
// drives and printers live in platform/, test ones in platform/test_platform.hpp; the clock
// is built here on a time source the platform gives.

#include <string>
#include <string_view>
#include <vector>

#include "shared/clock.hpp"

namespace qvlox {

// Drives A to D: folders holding the data files, record-addressed access.
class Drives {
 public:
  virtual ~Drives() = default;
  // Record `number` (from 1) of `length` bytes; zero bytes past the end or in a gap. The file
  // is created empty when missing, and closed again before returning.
  virtual std::string read_record(char drive, std::string_view file, int length, int number) = 0;
  // Writes record `number`; durable on disk before returning.
  virtual void write_record(char drive, std::string_view file, int length, int number,
                            std::string_view bytes) = 0;
  // The names of the entries directly in the drive's folder, sorted.
  virtual std::vector<std::string> list_files(char drive) = 0;
  // Deletes the regular files directly in the drive's folder; returns how many.
  virtual int erase_files(char drive) = 0;
  // Moves the named files that exist into a new subfolder `folder` of the drive's folder.
  virtual void move_aside(char drive, const std::vector<std::string>& files,
                          std::string_view folder) = 0;
};

// The line printer. Bytes reach the target before send returns; a fault is error 25.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void send(std::string_view bytes) = 0;
};

struct Platform {
  Clock& clock;
  Drives& drives;
  Printer& printer;
};

}  // namespace qvlox
