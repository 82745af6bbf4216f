#pragma once
// What the programs need of the machine: the clock, the drives and the printer. Real
// drives and printers live in platform/, test ones in platform/test_platform.hpp; the clock
// is built here on a time source the platform gives.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/clock.hpp"

namespace qvlox {

// Whether this program may write a drive: one log writes a drive at a time.
struct DriveClaim {
  bool granted = true;
  long holder = 0;  // the process id of the program holding the drive; 0 when unknown
};

// Drives A to D: folders holding the data files, record-addressed access.
class Drives {
 public:
  virtual ~Drives() = default;
  // Record `number` (from 1) of `length` bytes; zero bytes past the end or in a gap. The file
  // is created empty when missing, and closed again before returning.
  virtual std::string read_record(char drive, std::string_view file, int length, int number) = 0;
  // Records `first` to `first + count - 1` in one read, exactly as read_record gives them
  // one by one.
  virtual std::string read_records(char drive, std::string_view file, int length, int first,
                                   int count) = 0;
  // The same records as the file holds them: the read ends where the file ends, so a last
  // record cut short comes back as short as it is there, and nothing is filled in after it.
  virtual std::string read_stored_records(char drive, std::string_view file, int length, int first,
                                          int count) = 0;
  // The same records from one opening of the file, handed to `take` in order in pieces of at
  // most `piece` records, so that only one piece is held at a time. A read that fails raises
  // its error after the pieces before it were taken.
  virtual void read_records_in_pieces(char drive, std::string_view file, int length, int first,
                                      int count, int piece,
                                      const std::function<void(std::string_view)>& take) = 0;
  // Writes record `number`; durable on disk before returning.
  virtual void write_record(char drive, std::string_view file, int length, int number,
                            std::string_view bytes) = 0;
  // Writes contact record `number` as the one that follows the `number - 1` before it (the
  // next contact of a log): on a drive that holds a log, a file holding fewer is error 71, and
  // so is a record there that holds a contact this program did not write: a contact on disk
  // is never written over by a new one.
  virtual void add_record(char drive, std::string_view file, int length, int number,
                          std::string_view bytes) = 0;
  // The names of the entries directly in the drive's folder, sorted, but for hidden ones
  // (a leading dot).
  virtual std::vector<std::string> list_files(char drive) = 0;
  // Moves those of the named files that are regular files directly in the drive's folder, and
  // not hidden, into
  // a new subfolder, so that nothing of them is lost: `folder`, or `folder` with "-2", "-3" and
  // so on when that name is taken (an archive is never renamed over). Returns the name of the
  // subfolder; empty, and nothing made, when no named file is there.
  virtual std::string move_aside(char drive, const std::vector<std::string>& files,
                                 std::string_view folder) = 0;
  // Cuts a torn last record (a tail shorter than `length`, left by a write that never ended)
  // off the file; returns how many bytes it held.
  virtual int cut_torn_tail(char drive, std::string_view file, int length) = 0;
  // From now on the drive holds a log whose setup record is in `setup_file` and whose files
  // are `log_files`: its folder is never created again and no data file is started over. A
  // read then needs the folder and its file; a write needs the folder and the setup file, and
  // a file that is missing is created only for its record 1. Anything else is a drive that is
  // not ready (error 71), and the same files are used again once they are back. The log's
  // files as they are now, and every write to them from now on, are what a folder that comes
  // back at the drive's path must hold before it is written again.
  virtual void hold_log(char drive, std::string_view setup_file,
                        std::span<const std::string_view> log_files) = 0;
  // Claims the drive for this program's writes until it ends; refused while another program
  // holds it. Claiming a drive already held by this program grants it again. Every write
  // checks the claim first: a folder that came back at the drive's path as a new one is
  // claimed again (DriveInUse when another program holds it).
  virtual DriveClaim claim(char drive) = 0;
};

// The line printer. A send puts the bytes in the printer's queue and writes what the printer
// takes now, never waiting for it; the rest is written as the printer takes it. A fault is
// error 25: a printer that cannot be opened or written, one that took no byte for its time
// limit while bytes waited, or a queue that is full. The send that meets it prints nothing.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void send(std::string_view bytes) = 0;
  // Writes what of the queue the printer takes now, never waiting, and makes a file printer's
  // bytes durable. Run at every key wait. A fault met here is raised by the next send.
  virtual void write_waiting() {}
  // The printed lines (line ends) still waiting in the queue for the printer.
  virtual long lines_waiting() const { return 0; }
  // Whether the printer has work that only write_waiting does (bytes that wait for it, a
  // command to end): a key wait then wakes now and then rather than block.
  virtual bool needs_writing() const { return false; }
  // A check that the printer is there: waits until the queue is written out or the printer
  // takes a byte of it. The printer's time limit runs from the last byte it took; running
  // out of it is error 25. Ctrl+C and the signals that end the program end the wait.
  virtual void wait_taking() {}
  // Waits, as wait_taking does, until the printer has taken all that waits for it.
  virtual void wait_taken() {}
  // The printout so far is a finished job (a report, or all a program printed). A target
  // that gathers whole pages, such as a PDF file, writes them now.
  virtual void end_job() {}
};

struct Platform {
  Clock& clock;
  Drives& drives;
  Printer& printer;
};

}  // namespace qvlox
