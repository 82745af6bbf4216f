#pragma once
// Printing one report: the printing screen, the page headers, the column headings, the contact
// lines and the question for another copy.

#include <span>
#include <string>

#include "club/report_session.hpp"
#include "shared/console.hpp"
#include "shared/printer_stream.hpp"
#include "shared/records.hpp"

namespace qvlox::reporter {

// One copy of the report: the printing screen (on `screen`, when there is one), the pages and
// the final form feed; the page count starts again for the next copy, the zone word stays.
void print_copy(ReportSession& session, PrinterStream& printer, Console* screen);
// Copies until the answer to the copy question is not "Y". The question's screen names
// `left_out` below it: the records and stations the report lacks, and a log that is not there.
void print_report(ReportSession& session, PrinterStream& printer, Console& console,
                  std::span<const std::string> left_out = {});
void print_report_header(ReportSession& session, PrinterStream& printer,
                         const ContactRecord& contact);
void print_column_headings(const ReportSession& session, PrinterStream& printer);

}  // namespace qvlox::reporter
