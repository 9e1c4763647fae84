#pragma once
// One line of a command table: the command's name, how it runs, and its
// handler bound to its typed arguments. A handler returns its result (any
// type the record writer knows, or nothing), a
// `common::Expected<T, std::string>` whose error text rejects the request
// unchanged, or an `Answer`. `command(...)` builds the line; the
// runner it makes decodes the arguments in the order listed (the first
// refusal decides the rejection and the handler does not run), calls the
// handler with the decoded values and turns its result into the answer.
#include "common/expected.h"
#include "common/json_writer.h"
#include "shell/command_arguments.h"
#include "shell/command_texts.h"
#include "shell/invocation.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvane::shell {

enum class Runs {
  // At once on the dispatching (main) thread, before dispatch returns.
  kSynchronous,
  // A task on the worker pool. Only for work that never waits (a progress
  // read, a flag, a calculation): a worker held by a wait is a worker the
  // polls cannot use.
  kTask,
  // A task on the blocking pool, which grows as needed: anything that may
  // wait on files, child processes, the media engine or the network.
  kBlockingTask,
};

// Decodes the arguments and runs the handler. May throw; the dispatcher
// turns that into a rejection.
using CommandRunner = std::function<Answer(const ArgumentJson& args, const CommandServices&)>;

struct CommandSpec {
  std::string_view name;
  Runs runs;
  CommandRunner run;
};

// The handler of a command whose subsystem has not built it yet.
struct NotBuilt {};
inline constexpr NotBuilt kNotBuilt{};

namespace binding_detail {

template <typename T>
struct IsFallible : std::false_type {};
template <typename T>
struct IsFallible<common::Expected<T, std::string>> : std::true_type {};

template <typename Handler, typename... Values>
Answer call_handler(const Handler& handler, Values&&... values) {
  using Result = std::invoke_result_t<const Handler&, Values&&...>;
  if constexpr (std::is_void_v<Result>) {
    std::invoke(handler, std::forward<Values>(values)...);
    return resolve(nullptr);
  } else if constexpr (std::is_same_v<std::decay_t<Result>, Answer>) {
    return std::invoke(handler, std::forward<Values>(values)...);
  } else if constexpr (IsFallible<std::decay_t<Result>>::value) {
    // A value, or the error text that rejects the request unchanged.
    auto result = std::invoke(handler, std::forward<Values>(values)...);
    if (!result) return reject(std::move(result).error());
    return resolve(common::to_json_value(*result));
  } else {
    // The record writer: a record keeps its field order, an absent optional
    // and a non-finite real are null.
    return resolve(common::to_json_value(std::invoke(handler, std::forward<Values>(values)...)));
  }
}

template <typename Handler, typename... Bindings, std::size_t... I>
Answer decode_and_call(const Handler& handler, const std::tuple<Bindings...>& bindings,
                       const DecodeInput& in, std::index_sequence<I...>) {
  std::tuple<std::optional<typename Bindings::Value>...> values;
  std::string failure;
  // && folds left to right and stops at the first refusal.
  const bool decoded =
      ((std::get<I>(values) = std::get<I>(bindings).decode(in, failure)).has_value() && ...);
  if (!decoded) return reject(std::move(failure));
  return call_handler(handler, std::move(*std::get<I>(values))...);
}

}  // namespace binding_detail

// A table line: `command("extract_frame", Runs::kBlockingTask, &extract_frame,
// app_handle, arg<std::string>("videoPath"), arg<double>("timestamp"), ...)`.
// The handler takes the bindings' values in the order listed.
template <typename Handler, typename... Bindings>
CommandSpec command(std::string_view name, Runs runs, Handler handler, Bindings... bindings) {
  CommandRunner run = [name, handler = std::move(handler),
                       bindings = std::make_tuple(std::move(bindings)...)](
                          const ArgumentJson& args, const CommandServices& services) {
    const DecodeInput in{args, name, services};
    if constexpr (std::is_same_v<Handler, NotBuilt>) {
      // The arguments are still checked, so the page sees the same
      // rejections before and after the handler exists.
      auto answer_not_built = [name](auto&&...) { return reject(command_not_built_text(name)); };
      return binding_detail::decode_and_call(answer_not_built, bindings, in,
                                             std::index_sequence_for<Bindings...>{});
    } else {
      return binding_detail::decode_and_call(handler, bindings, in,
                                             std::index_sequence_for<Bindings...>{});
    }
  };
  return CommandSpec{name, runs, std::move(run)};
}

using CommandTable = std::vector<CommandSpec>;

}  // namespace sorvane::shell
