#pragma once
// The paper log printed while logging: a page header, one line per contact, 50 lines to a
// page, the next page's header as soon as a page is full.

#include "log/state.hpp"

namespace qvlox {

// The printing step of a contact: with printing on, its line (after the page header when
// none has been printed yet) and the record written again with the printing time; with
// printing off, the record written again as it is. A printer fault (RunError 25) leaves the
// line unprinted and the record as its first write left it.
void print_contact(LogProgram& p);

}  // namespace qvlox
