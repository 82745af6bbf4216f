#pragma once
// The call signs the operator knows of before the contest: a super check partial file in the
// MASTER.SCP form (one call a line, "#" starting a comment), held sorted in one text, so that
// the calls holding a few typed characters are found by one scan of it, and those one
// character away by one pass over the calls. 40,000 calls take some 400 KB.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvlox {

// The longest call sign a file may give; a longer line is no call.
inline constexpr std::size_t kLongestKnownCall = 12;

// Whether `text` is a call sign as the file may give one: 3 to kLongestKnownCall letters,
// digits and "/", with a letter and a digit among them.
bool is_known_call_form(std::string_view text);

class KnownCalls {
 public:
  KnownCalls() = default;
  // The calls of a file's text, upper-cased, each once. A line is trimmed of blanks (and of a
  // carriage return); an empty line or one starting with "#" is no call; any other line that
  // is not a call sign is skipped and counted in `skipped`.
  static KnownCalls from_text(std::string_view text, std::size_t& skipped);
  // The calls given, in any order, each once.
  static KnownCalls from_calls(std::vector<std::string> calls);

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  bool contains(std::string_view wanted) const;

  // The calls holding `part`, best first: `part` itself, then those starting with it, then
  // those holding it further in, each group in sorted order; at most `limit`.
  std::vector<std::string_view> holding(std::string_view part, std::size_t limit) const;
  // The calls one character away from `wanted` (one changed, one added or one dropped), in
  // sorted order; at most `limit`.
  std::vector<std::string_view> one_away(std::string_view wanted, std::size_t limit) const;

 private:
  // The calls given, in any order, each once; the views need last only through the call.
  static KnownCalls from_views(std::vector<std::string_view> calls);
  std::string_view call(std::size_t index) const;
  // The index of the call whose text holds offset `at` of text_.
  std::size_t call_at(std::size_t at) const;
  // The first call not less than `text`.
  std::size_t lower_bound(std::string_view text) const;

  // "\n" before each call and after the last, the calls sorted.
  std::string text_;
  // Where each call's first character is in text_.
  std::vector<std::uint32_t> starts_;
};

// The largest file read as a call list: MASTER.SCP is well under 1 MB.
inline constexpr std::uintmax_t kLargestKnownCallsFile = std::uintmax_t{64} * 1024 * 1024;

// The text of a list file (a call list, a call history); or, when the file is missing, is not
// a regular file, is larger than kLargestKnownCallsFile or cannot be read, nothing and `error`
// saying why.
std::optional<std::string> read_list_file(const std::filesystem::path& file, std::string& error);

// The known calls of a file, with the count of its lines skipped; or, when the file is missing,
// is not a regular file, is too large or cannot be read, nothing and `error` saying why.
std::optional<KnownCalls> read_known_calls(const std::filesystem::path& file, std::size_t& skipped,
                                           std::string& error);

// Whether `a` and `b` are one character apart: one changed, added or dropped.
bool one_character_apart(std::string_view a, std::string_view b);

}  // namespace qvlox
