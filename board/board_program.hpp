#pragma once
// The board as a whole: the folders read whenever they change (and every few seconds for the
// clocks on the page), each reading served until the next.

#include "board/board_server.hpp"
#include "board/club_source.hpp"

namespace qvlox::board {

// One reading made into what is served; `tv`: the page of --tv.
std::shared_ptr<const Served> served_of(const ClubView& view, std::uint64_t version,
                                        bool tv = false);

// Reads and publishes until the process ends; never returns.
[[noreturn]] void follow_folders(ClubSource& source, BoardServer& server, bool tv);

}  // namespace qvlox::board
