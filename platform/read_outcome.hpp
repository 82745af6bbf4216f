#pragma once
// What a read of another station's files gives back: the value read, or the problem that kept
// it from being read. A folder that went away, a file of the wrong kind or one failing to read
// is what the readers of the other stations expect of a replicated folder, so it is returned
// like any value. Faults of this program itself (RunError, memory) stay exceptions.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qvlox {

// Why a folder or a file could not be read: "PATH: reason", or empty where the caller keeps
// no reason.
struct ReadProblem {
  std::string text;
};

template <class T>
class ReadOutcome {
 public:
  // Implicit, so that a reader returns the value itself.
  template <class U = T,
            std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                 !std::is_same_v<std::remove_cvref_t<U>, ReadProblem> &&
                                 !std::is_same_v<std::remove_cvref_t<U>, ReadOutcome>,
                             int> = 0>
  ReadOutcome(U&& value) : held_(std::in_place_index<0>, std::forward<U>(value)) {}
  ReadOutcome(ReadProblem problem) : held_(std::in_place_index<1>, std::move(problem)) {}

  bool read() const { return held_.index() == 0; }
  // Only when read().
  T& value() { return std::get<0>(held_); }
  const T& value() const { return std::get<0>(held_); }
  // Only when not read().
  ReadProblem& problem() { return std::get<1>(held_); }

 private:
  std::variant<T, ReadProblem> held_;
};

}  // namespace qvlox
