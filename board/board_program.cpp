#include "board/board_program.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "board/board_page.hpp"
#include "board/folder_watch.hpp"

namespace qvlox::board {

namespace {

// A burst of changes is read once: the reading waits for a pause of kSettle, but never longer
// than kSettleAtMost after the first change, so that stations writing all the time do not
// hold the board back.
constexpr std::chrono::milliseconds kSettle{100};
constexpr std::chrono::milliseconds kSettleAtMost{500};
constexpr std::chrono::milliseconds kRefresh{10000};  // the page's clocks and offline marks

std::chrono::sys_seconds now_utc() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace

std::shared_ptr<const Served> served_of(const ClubView& view, std::uint64_t version, bool tv) {
  auto served = std::make_shared<Served>();
  served->version = version;
  served->board = board_html(view);
  served->page = page_html(served->board, tv);
  served->json = summary_json(view);
  return served;
}

void follow_folders(ClubSource& source, BoardServer& server, bool tv) {
  FolderWatch watch;
  std::uint64_t version = 0;
  for (;;) {
    // Watched before the reading, so that a change while it reads is not missed.
    watch.watch(source.watched_folders());
    const ClubView view = source.read(now_utc());
    server.publish(served_of(view, ++version, tv));
    watch.watch(source.watched_folders());
    if (watch.wait(kRefresh)) {
      const auto settled_by = std::chrono::steady_clock::now() + kSettleAtMost;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            settled_by - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || !watch.wait(std::min(kSettle, left))) {
          break;
        }
      }
    }
  }
}

}  // namespace qvlox::board
