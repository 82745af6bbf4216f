#pragma once
// The command line and environment every program reads, and the tables the programs list their
// options in. The common part: --home, --drive X=DIR, --peer DIR, --peers DIR, --station NAME,
// --help, --version, and for the programs that print --printer, --paper and --printer-timeout;
// QVLOX_HOME, QVLOX_DRIVE_A to QVLOX_DRIVE_D, QVLOX_PRINTER, QVLOX_PRINTER_TIMEOUT, QVLOX_PEERS,
// QVLOX_PEERS_DIR. Each program's own options are in its folder (log/log_options.hpp,
// reporter/reporter_options.hpp, board/board_options.hpp).
//
// A program reads its options in two steps: the command line against its table, then the
// environment for what the command line left out. --help is written from the same table.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output/paper.hpp"
#include "platform/printer_target.hpp"

namespace qvlox {

enum class Program { log, reporter, board };

std::string_view program_name(Program program);

// The options every program has.
struct Options {
  std::filesystem::path home;
  std::array<std::optional<std::filesystem::path>, 4> drives{};
  std::string printer;          // target; default <home>/PRINTER.PRN
  Paper paper = Paper::letter;  // for a PDF printer target
  // How long the printer may take no byte before that is a device fault.
  std::chrono::milliseconds printer_timeout = kDefaultPrinterTimeout;
  // The folders holding other stations' data files, in the order given; each station is
  // named by its folder's name, and no two by the same.
  std::vector<std::filesystem::path> peers;
  // A folder whose subfolders are other stations' folders, those that appear later included.
  std::optional<std::filesystem::path> peers_folder;
  std::string station;  // this station's name; empty: the name of its drive folder
  bool show_help = false;
  bool show_version = false;
};

template <class ProgramOptions>
struct OptionsResult {
  std::optional<ProgramOptions> options;
  std::string error;  // one line naming the bad option or value, when options is empty
  // Whether --help may mend the error; not when the machine lacks what the options ask for.
  bool try_help = true;
};

// `getenv` is passed in so tests can give their own environment.
using GetEnv = std::function<const char*(const char*)>;

// The column --help writes an option's help text at.
constexpr std::size_t kHelpColumn = 20;

// One option as the command line takes it and --help shows it.
struct OptionEntry {
  std::string_view name;   // "--home"
  std::string_view value;  // the value's name in --help ("DIR"); empty: a switch, taking none
  // --help's lines for the option, '\n' between them. Empty: the option shares the next one's
  // lines, and --help lists the two on one line ("--club TEXT, --name TEXT").
  std::string_view help;
  std::size_t column = kHelpColumn;  // where its first help line starts, when the name fits
  std::string_view before = {};      // lines --help writes before the option
  bool repeatable = false;           // may be given more than once; else a second is refused
};

// A program's options in --help's order, and the text --help ends with.
struct OptionList {
  std::vector<OptionEntry> entries;
  std::string_view epilogue;
};

// The common options as the command line gave them, before the environment fills in the rest.
struct GivenOptions {
  explicit GivenOptions(Options& read_into) : options(read_into) {}
  Options& options;  // what the command line sets directly
  std::optional<std::filesystem::path> home;
  std::optional<std::string> printer;
  std::optional<std::string> printer_timeout;
  std::array<std::optional<std::filesystem::path>, 4> drives{};
  std::optional<std::vector<std::filesystem::path>> peers;
  std::optional<std::filesystem::path> peers_folder;
};

// Stores a common option's value (empty for a switch); an error text, empty when it is taken.
using CommonApply = std::string (*)(GivenOptions& given, const std::string& value);

struct CommonOption {
  OptionEntry entry;
  CommonApply apply;
};

// The common options, in groups a program's table takes in its own order.
std::span<const CommonOption> place_options();    // --home, --drive
std::span<const CommonOption> printer_options();  // --printer, --paper, --printer-timeout
std::span<const CommonOption> club_options();     // --peer, --peers, --station
std::span<const CommonOption> info_options();     // --help, --version

// A program's table: the common groups it takes and its own options, each of those with the
// program's `Rule` for storing its value.
template <class Rule>
class OptionTable {
 public:
  explicit OptionTable(std::string_view epilogue = {}) { list_.epilogue = epilogue; }

  OptionTable& add(std::span<const CommonOption> group) {
    for (const CommonOption& option : group) push(option.entry, option.apply, Rule{});
    return *this;
  }
  OptionTable& add(const OptionEntry& entry, const Rule& rule) {
    push(entry, nullptr, rule);
    return *this;
  }

  const OptionList& list() const { return list_; }
  // The option at `index` of list(): a common one's apply, or null and the program's rule.
  CommonApply common(std::size_t index) const { return common_[index]; }
  const Rule& rule(std::size_t index) const { return rules_[index]; }

 private:
  void push(const OptionEntry& entry, CommonApply apply, const Rule& rule) {
    list_.entries.push_back(entry);
    common_.push_back(apply);
    rules_.push_back(rule);
  }

  OptionList list_;
  std::vector<CommonApply> common_;
  std::vector<Rule> rules_;
};

// The first step: reads the command line against `list`, calling `take` with each option's
// index and value ("" for a switch) in the order given. An option given twice that is not
// repeatable is an error. Returns the first error, or "".
std::string read_arguments(const std::vector<std::string>& args, const OptionList& list,
                           const std::function<std::string(std::size_t, const std::string&)>& take);

// The same over a program's table: the common options go into `given`, the program's own to
// `take_own(rule, entry, value)`.
template <class Rule, class TakeOwn>
std::string read_arguments(const std::vector<std::string>& args, const OptionTable<Rule>& table,
                           GivenOptions& given, const TakeOwn& take_own) {
  return read_arguments(args, table.list(), [&](std::size_t index, const std::string& value) {
    if (const CommonApply apply = table.common(index)) return apply(given, value);
    return take_own(table.rule(index), table.list().entries[index], value);
  });
}

// The second step: the environment fills in the common options the command line left out.
// Returns the first error, or "".
std::string read_environment(GivenOptions& given, const GetEnv& getenv);

// Both steps over a program's table, into `options` (which ends moved into the result): the
// command line, the program's own options to `take_own(rule, entry, value)`; then
// `check_given()` on what the command line gave (an error text, or ""); then the environment.
// The options read, or the first error.
template <class ProgramOptions, class Rule, class TakeOwn, class CheckGiven>
OptionsResult<ProgramOptions> read_options(const std::vector<std::string>& args,
                                           const OptionTable<Rule>& table, ProgramOptions& options,
                                           const GetEnv& getenv, const TakeOwn& take_own,
                                           const CheckGiven& check_given) {
  GivenOptions given(options);
  std::string error = read_arguments(args, table, given, take_own);
  if (error.empty()) error = check_given();
  if (error.empty()) error = read_environment(given, getenv);
  if (!error.empty()) return {std::nullopt, std::move(error)};
  return {std::move(options), {}};
}

// The same for a program whose own options need no check of their own.
template <class ProgramOptions, class Rule, class TakeOwn>
OptionsResult<ProgramOptions> read_options(const std::vector<std::string>& args,
                                           const OptionTable<Rule>& table, ProgramOptions& options,
                                           const GetEnv& getenv, const TakeOwn& take_own) {
  return read_options(args, table, options, getenv, take_own, [] { return std::string(); });
}

// The usage of `program`, which it gives as `invoked_as` when that is not empty (the name it
// was started by), else as its own name.
std::string usage_text(const OptionList& list, Program program, std::string_view invoked_as = {});

// Helpers for the programs' own options.
std::string in_quotes(std::string_view text);
std::string bad_value(std::string_view value, std::string_view option, std::string_view hint);
// The whole text as a decimal integer (an optional minus sign, then digits).
std::optional<long long> whole_number(std::string_view text);
// An environment value, or nothing when unset or empty.
std::optional<std::string> env_value(const GetEnv& getenv, const char* name);

}  // namespace qvlox
