#pragma once
// What a bridge operation answers: its value, or the error text the calling
// command answers with.
#include <string>
#include <utility>
#include <variant>

#include "common/expected.h"

namespace sorvane::native {

template <typename T>
using Result = common::Expected<T, std::string>;

inline common::Unexpected<std::string> fail(std::string text) {
  return common::unexpected(std::move(text));
}

// An operation that answers nothing but success or an error text.
using Status = Result<std::monostate>;
inline Status done() { return std::monostate{}; }

}  // namespace sorvane::native
