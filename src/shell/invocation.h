#pragma once
// One command invocation as the host hands it to the dispatcher.
#include <nlohmann/json.hpp>

#include <functional>

namespace sorvane::shell {

// The request's answer: resolved with a JSON value, or rejected with an
// error text (a JSON string).
struct Answer {
  bool resolved = false;
  nlohmann::json value;
};

// Called exactly once per invocation, from any thread.
using AnswerChannel = std::function<void(Answer)>;

}  // namespace sorvane::shell
