/*
 * Turns a summary drawing into text and reads it back, a block a line. read_drawing() takes the
 * complete lines in order, checks the first against kFirstLine and gives each later one to
 * block_of(), which goes by its letter and parses the words after it. The first bad line refuses
 * the whole text, and only an E line with nothing after it yields the drawing.
 */
#include "output/summary_drawing.hpp"

#include <charconv>

namespace qvlox {
namespace {

constexpr std::string_view kFirstLine = "qvlox summary drawing 1";
constexpr int kMostInAnHour = 1000000;

// The words of `rest`, split at single blanks.
std::vector<std::string_view> words(std::string_view rest) {
  std::vector<std::string_view> found;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    // For the last word `blank` is npos and substr takes all that is left. Two blanks in a row
    // give an empty word, which the callers' checks refuse; a single blank at the end adds no
    // word.
    found.push_back(rest.substr(0, blank));
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  }
  return found;
}

std::optional<int> count_named(std::string_view word) {
  int count = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
  // The number must fill the word: "12x" parses as 12 but stops short of the word's end, and an
  // empty word is an error of from_chars.
  if (error != std::errc() || end != word.data() + word.size() || count < 0 ||
      count > kMostInAnHour) {
    return std::nullopt;
  }
  return count;
}

// The block of one line after its letter and blank; none when it is not one.
std::optional<SummaryBlock> block_of(char kind, std::string_view rest) {
  SummaryBlock block;
  // The text is taken before any splitting, so its blanks stay as they are.
  if (kind == 'L') {
    block.text = std::string(rest);
    return block;
  }
  const std::vector<std::string_view> entries = words(rest);
  if (kind == 'C') {
    if (entries.size() > kDrawingEntries) return std::nullopt;
    block.kind = SummaryBlock::Kind::chart;
    for (const std::string_view entry : entries) {
      const std::optional<int> count = count_named(entry);
      if (!count) return std::nullopt;
      block.hour_counts.push_back(*count);
    }
    return block;
  }
  if (kind == 'G') {
    // Each cell is two words, so "EMA 1 WMA 0" is four words and two cells; an odd count would
    // make entries[i + 1] below run past the end.
    if (entries.size() % 2 != 0 || entries.size() / 2 > kDrawingEntries) return std::nullopt;
    block.kind = SummaryBlock::Kind::grid;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
      if (entries[i].empty() || (entries[i + 1] != "0" && entries[i + 1] != "1")) {
        return std::nullopt;
      }
      block.grid.emplace_back(std::string(entries[i]), entries[i + 1] == "1");
    }
    return block;
  }
  return std::nullopt;
}

}  // namespace

std::string drawing_text(const SummaryDrawing& drawing) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const SummaryBlock& block : drawing) {
    switch (block.kind) {
      case SummaryBlock::Kind::line:
        text += "L " + block.text;
        break;
      case SummaryBlock::Kind::chart:
        // The blank goes before each count, so a chart without hours is a bare "C", which
        // read_drawing() accepts as a line of one character.
        text += "C";
        for (const int count : block.hour_counts) text += " " + std::to_string(count);
        break;
      case SummaryBlock::Kind::grid:
        text += "G";
        for (const auto& [section, worked] : block.grid) {
          text += " " + section + (worked ? " 1" : " 0");
        }
        break;
    }
    text += "\n";
  }
  return text + "E\n";
}

std::optional<SummaryDrawing> read_drawing(std::string_view text, std::string& error) {
  SummaryDrawing drawing;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a last line cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++number;
    const auto refuse = [&](std::string_view why) {
      error = "line " + std::to_string(number) + " " + std::string(why);
      return std::nullopt;
    };
    if (number == 1) {
      if (line != kFirstLine) return refuse("is not the start of a summary drawing");
      continue;
    }
    if (line == "E") {
      // The E line is already taken off `text`, so whatever is left stands after it.
      if (!text.empty()) return refuse("ends the drawing before its end");
      return drawing;
    }
    if (line.size() > kDrawingLineBytes) return refuse("is too long");
    if (drawing.size() == kDrawingBlocks) return refuse("is one block too many");
    std::optional<SummaryBlock> block;
    // A letter needs a blank after it unless it stands alone; an empty line fits neither case,
    // leaves `block` unset and is refused.
    if (line.size() >= 2 && line[1] == ' ') block = block_of(line[0], line.substr(2));
    if (line.size() == 1) block = block_of(line[0], {});
    if (!block) return refuse("is not a line, a chart or a grid of a summary");
    drawing.push_back(std::move(*block));
  }
  error = number == 0 ? "it is empty" : "it ends before the drawing does";
  return std::nullopt;
}

}  // namespace qvlox
