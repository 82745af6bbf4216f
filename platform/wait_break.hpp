#pragma once
// What a wait outside the key wait (the printer's) watches, so that the operator's Ctrl+C and
// the signals that end the programs still end them while it waits.

#include <functional>
#include <vector>

namespace qvlox {

struct WaitBreak {
  // Descriptors that become readable when the wait may have to end.
  std::vector<int> descriptors;
  // Run when one of them is ready or a signal interrupted the wait; throws ProgramExit when
  // the program must end, and returns otherwise. Empty: nothing to check.
  std::function<void()> check;
};

}  // namespace qvlox
