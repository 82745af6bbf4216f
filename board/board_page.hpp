#pragma once
// What the board serves, made once for each reading of the club's log: the page, the piece of
// it that the page replaces on an update, and the same numbers as JSON. The charts are SVG
// drawn here; nothing on the page comes from anywhere else.

#include <string>
#include <string_view>

#include "board/club_source.hpp"

namespace qvlox::board {

// The whole page around `board` (what board_html made): without JavaScript it reloads itself
// every 30 seconds; with it, the script at /board.js replaces the board's piece on each update
// from /events. With `tv` the script shows one panel at a time, as ?tv in the address does.
std::string page_html(std::string_view board, bool tv = false);
// The board's part of the page (the inside of <main id="board">).
std::string board_html(const ClubView& view);
std::string summary_json(const ClubView& view);
// The contacts per hour as a bar chart, each bar's bands stacked, with its axes named.
std::string hours_chart_svg(const reporter::ClubSummary& summary);

// The page's script: it follows /events, opening it again when it fails.
extern const char* const kBoardScript;

// The page's icon (/favicon.ico).
std::string favicon_ico();

}  // namespace qvlox::board
