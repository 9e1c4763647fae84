#pragma once
// What a bridge operation answers: its value, or the error text the calling
// command answers with.
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace sorvane::native {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return {std::move(text)}; }

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T&& value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { assert(!has_value()); return std::get<1>(state_); }

 private:
  std::variant<T, std::string> state_;
};

// An operation that answers nothing but success or an error text.
using Status = Result<std::monostate>;
inline Status done() { return std::monostate{}; }

}  // namespace sorvane::native
