#pragma once
// One command invocation as the host hands it to the dispatcher.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>

namespace sorvane::shell {

// The request's answer: resolved with a JSON value, or rejected with an
// error text (a JSON string). Ordered, so a record keeps its key order on
// the way to the page.
struct Answer {
  bool resolved = false;
  nlohmann::ordered_json value;
};

inline Answer resolve(nlohmann::ordered_json value) { return Answer{true, std::move(value)}; }
inline Answer reject(std::string error_text) { return Answer{false, std::move(error_text)}; }

// Called exactly once per invocation, from any thread.
using AnswerChannel = std::function<void(Answer)>;

}  // namespace sorvane::shell
