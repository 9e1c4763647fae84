#pragma once
// Blocking work (a file or engine read) run as one step of a command.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/expected.h"

namespace sorvane::analysis {

// Runs one step of blocking work (a file or engine read) and waits for it.
// Answers the description of the failure when the step died instead of
// finishing.
using BlockingStepRunner =
    std::function<common::Expected<std::monostate, std::string>(const std::function<void()>& step)>;

// Runs the step on the calling thread; an exception escaping it is the
// failure. The command itself runs on the blocking pool, so its steps may.
BlockingStepRunner run_step_in_place();

// Runs `work` as one blocking step and answers its value; a step that dies
// gives "<what>: <cause>".
template <typename T, typename Work>
common::Expected<T, std::string> blocking_step(const BlockingStepRunner& run_step, const char* what,
                                               Work&& work) {
  std::optional<T> value;
  auto ran = run_step([&] { value = work(); });
  if (!ran) return common::unexpected(std::string(what) + ": " + ran.error());
  if (!value) return common::unexpected(std::string(what) + ": the task ended without a result");
  return std::move(*value);
}

}  // namespace sorvane::analysis
