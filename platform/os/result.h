// What a step that can fail gives: its value, or why it could not (one line,
// without the program's name, and the exit status the run then ends with).
// Every start-up step returns one, and the run's start is the one place that
// turns a failure into the end of the process; each output the run writes
// gives one as the run ends, and the end says every failure.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "platform/os/exitstatus.h"

namespace mvk {

struct Failure {
  std::string message;     // one line, for standard error
  int status = kExitUsage;  // the command line, or something it names, cannot be used
};

// A value of type T, or the reason E why there is none.
template <typename T, typename E = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value is a result
  Result(E why) : v_(std::in_place_index<1>, std::move(why)) {}      // NOLINT: and so is a failure

  explicit operator bool() const { return v_.index() == 0; }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const E& Why() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// A step that gives nothing but may fail.
struct Done {};
inline constexpr Done kDone{};

// A system call's failure, as its errno: for a caller that acts on which one
// it was, and words the failure itself.
struct SystemError {
  int code;
};

}  // namespace mvk
