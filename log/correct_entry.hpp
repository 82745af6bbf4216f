#pragma once
// "(C)hange contact info": one stored contact, named by its number, edited in place on disk.

#include "log/state.hpp"

namespace qvlox {

// Asks for contact numbers and changes one item of each until the operator types Q. Only the
// record on disk changes: the duplicate keys, the tallies and the score stay as they are.
void correct_entry(LogProgram& p);

}  // namespace qvlox
