/*
 * Supplies a step runner that calls the step directly and turns whatever it throws into an error
 * text, so the caller handles a result and no exception.
 */
#include "analysis/blocking_step.h"

#include <exception>

namespace sorvane::analysis {

BlockingStepRunner run_step_in_place() {
  return [](const std::function<void()>& step) -> common::Expected<std::monostate, std::string> {
    try {
      step();
      return std::monostate{};
    } catch (const std::exception& e) {
      return common::unexpected(std::string("task panicked: ") + e.what());
    } catch (...) {
      return common::unexpected(std::string("task panicked"));
    }
  };
}

}  // namespace sorvane::analysis
