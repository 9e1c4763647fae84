/*
 * Turns the dispatcher's callback into a return value by waiting on a future, with a time limit
 * that fails the test.
 */
#include "dispatch_test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace sorvane::shell::testing {

std::optional<Answer> call(Dispatcher& dispatcher, std::string_view name,
                           const std::string& args_json, std::chrono::milliseconds limit) {
  // The callback holds its own share of the promise, so an answer arriving after the time limit
  // still finds it alive.
  auto answered = std::make_shared<std::promise<Answer>>();
  auto future = answered->get_future();
  if (!dispatcher.dispatch(name, ArgumentJson::parse(args_json),
                           [answered](Answer a) { answered->set_value(std::move(a)); })) {
    return std::nullopt;
  }
  if (future.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "no answer from " << name << " within " << limit.count() << " ms";
    return reject("(no answer)");
  }
  return future.get();
}

}  // namespace sorvane::shell::testing
