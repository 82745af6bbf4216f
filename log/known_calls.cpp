/*
 * Loads call signs from a list file and answers three lookups on them: exact, by fragment and by
 * near miss. read_known_calls checks and reads the file, from_text normalises and filters its
 * lines, and from_views sorts what is left into one text with an index of starting offsets. The
 * lookups rely on that order and on the line ends between calls. They return views into the
 * object's own text, so results must not outlive the KnownCalls they came from.
 */
#include "log/known_calls.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "shared/keys.hpp"

namespace qvlox {

namespace {

bool is_letter(char ch) {
  return ch >= 'A' && ch <= 'Z';
}
bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

std::string_view trimmed(std::string_view line) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

// Lower-case letters fail here, so from_text upper-cases the text before it tests the lines.
bool is_known_call_form(std::string_view text) {
  if (text.size() < 3 || text.size() > kLongestKnownCall) return false;
  bool letter = false;
  bool digit = false;
  for (const char ch : text) {
    letter = letter || is_letter(ch);
    digit = digit || is_digit(ch);
    if (!is_letter(ch) && !is_digit(ch) && ch != '/') return false;
  }
  return letter && digit;
}

KnownCalls KnownCalls::from_text(std::string_view text, std::size_t& skipped) {
  skipped = 0;
  // One upper-cased copy of the text, its calls seen through views of it: the load takes
  // little more than the file and the index.
  const std::string upper = keys::upper_case(text);
  std::string_view rest(upper);
  std::vector<std::string_view> calls;
  while (!rest.empty()) {
    // A last line without a line end runs to the end of the text: find gives npos, and min turns
    // that into the size that is left.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trimmed(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line.front() == '#') continue;
    if (is_known_call_form(line)) {
      calls.push_back(line);
    } else {
      ++skipped;
    }
  }
  // The views point into the local upper-cased copy; from_views copies their characters before
  // that copy goes away.
  return from_views(std::move(calls));
}

// Unlike from_text, this takes the calls as they stand, neither upper-cased nor tested for their
// form.
KnownCalls KnownCalls::from_calls(std::vector<std::string> calls) {
  return from_views(std::vector<std::string_view>(calls.begin(), calls.end()));
}

KnownCalls KnownCalls::from_views(std::vector<std::string_view> calls) {
  std::sort(calls.begin(), calls.end());
  calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
  KnownCalls known;
  // One for the leading line end, then each call with its own: K1AB and W1AW give 11 characters,
  // with starts 1 and 6.
  std::size_t length = 1;
  for (const std::string_view call : calls) length += call.size() + 1;
  known.text_.reserve(length);
  known.starts_.reserve(calls.size());
  known.text_ += '\n';
  for (const std::string_view call : calls) {
    known.starts_.push_back(static_cast<std::uint32_t>(known.text_.size()));
    known.text_ += call;
    known.text_ += '\n';
  }
  return known;
}

std::string_view KnownCalls::call(std::size_t index) const {
  const std::size_t start = starts_[index];
  // The call ends at the line end just before the next start, or at the final line end for the
  // last call.
  const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : text_.size() - 1;
  return std::string_view(text_).substr(start, end - start);
}

// Finds the first start beyond the offset and steps back one. The offset must be at least 1, since
// the leading line end at 0 belongs to no call and would wrap the index.
std::size_t KnownCalls::call_at(std::size_t at) const {
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
  return static_cast<std::size_t>(next - starts_.begin()) - 1;
}

std::size_t KnownCalls::lower_bound(std::string_view text) const {
  std::size_t low = 0;
  std::size_t high = starts_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (call(middle) < text) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // Equals size() when every call sorts before the text, so callers check the index before using
  // it.
  return low;
}

bool KnownCalls::contains(std::string_view wanted) const {
  const std::size_t at = lower_bound(wanted);
  return at < size() && call(at) == wanted;
}

std::vector<std::string_view> KnownCalls::holding(std::string_view part, std::size_t limit) const {
  std::vector<std::string_view> found;
  if (part.empty() || limit == 0) return found;
  // The exact call, then those starting with it: a range of the sorted calls.
  for (std::size_t i = lower_bound(part); i < size() && found.size() < limit; ++i) {
    if (!call(i).starts_with(part)) break;
    found.push_back(call(i));
  }
  // Those holding it further in: one scan of the text, each call taken once, in order. A
  // part with a line end in it is in no call.
  if (part.find('\n') != std::string_view::npos) return found;
  const std::string_view text(text_);
  std::size_t from = 0;
  while (found.size() < limit) {
    const std::size_t at = text.find(part, from);
    if (at == std::string_view::npos) break;
    const std::size_t index = call_at(at);
    // A match at the very start of a call was already listed by the prefix loop.
    if (at != starts_[index]) found.push_back(call(index));
    // Resumes at the line end after this call, so a second match inside the same call cannot list
    // it twice.
    from = starts_[index] + call(index).size();
  }
  return found;
}

std::optional<std::string> read_list_file(const std::filesystem::path& file, std::string& error) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(file, code);
  if (code || !std::filesystem::exists(status)) {
    error = "no such file";
    return std::nullopt;
  }
  // A FIFO or a device could keep the start waiting for ever.
  if (!std::filesystem::is_regular_file(status)) {
    error = "not a regular file";
    return std::nullopt;
  }
  const std::uintmax_t bytes = std::filesystem::file_size(file, code);
  if (code || bytes > kLargestKnownCallsFile) {
    error = code ? code.message() : "larger than 64 MB, no list of calls";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that fails to open has its fail bit set without end of file, which tells it from an
  // empty file.
  if (!in && !in.eof()) {
    error = "cannot be read";
    return std::nullopt;
  }
  return text;
}

// `skipped` is set only when the file could be read, and `error` only when it could not.
std::optional<KnownCalls> read_known_calls(const std::filesystem::path& file, std::size_t& skipped,
                                           std::string& error) {
  const std::optional<std::string> text = read_list_file(file, error);
  if (!text) return std::nullopt;
  return KnownCalls::from_text(*text, skipped);
}

bool one_character_apart(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.size() - b.size() > 1) return false;
  std::size_t i = 0;
  while (i < b.size() && a[i] == b[i]) ++i;
  if (a.size() == b.size()) {
    // Equal lengths: the rest after the first difference must agree. Identical texts run i to the
    // end and give false.
    return i < a.size() && a.substr(i + 1) == b.substr(i + 1);
  }
  // Skips the extra character of the longer text: K1ABC and K1AC differ at 3, and "C" equals "C".
  return a.substr(i + 1) == b.substr(i);
}

std::vector<std::string_view> KnownCalls::one_away(std::string_view wanted,
                                                   std::size_t limit) const {
  std::vector<std::string_view> found;
  for (std::size_t i = 0; i < size() && found.size() < limit; ++i) {
    const std::string_view known = call(i);
    // Adds one on either side rather than subtracting, as unsigned sizes would wrap.
    if (known.size() + 1 >= wanted.size() && known.size() <= wanted.size() + 1 &&
        one_character_apart(known, wanted)) {
      found.push_back(known);
    }
  }
  return found;
}

}  // namespace qvlox
