/*
 * Looks a command up by name and runs it on the caller's thread or hands it to the runtime. Both
 * ways go through run_guarded, which turns a throw into a rejection, and then through deliver,
 * which holds back the channel's own exceptions. Handlers share one services_ object, also across
 * pool threads.
 */
#include "shell/dispatcher.h"

#include "common/log.h"

#include <exception>
#include <utility>

namespace sorvane::shell {
namespace {

// The channel is the host's; a failure inside it must not escape into a
// pool thread or the event loop.
void deliver(const AnswerChannel& answer, Answer outcome, std::string_view command) {
  try {
    answer(std::move(outcome));
  } catch (const std::exception& error) {
    log::logger(log::kShell)->error("Could not deliver the answer of command {}: {}", command,
                                    error.what());
  } catch (...) {
    log::logger(log::kShell)->error("Could not deliver the answer of command {}", command);
  }
}

}  // namespace

Dispatcher::Dispatcher(const CommandTable& table, AppHandle& app,
                       std::shared_ptr<HttpClient> http, RuntimeSizing sizing)
    : runtime_(sizing), services_{app, std::move(http), runtime_} {
  // Stores pointers to the specs, not copies. For a repeated name the first entry stays, since
  // emplace does not replace.
  for (const auto& command : table) commands_.emplace(command.name, &command);
}

// Has to happen before the members go: services_ is declared after runtime_ and so is destroyed
// first, while running handlers still use it.
Dispatcher::~Dispatcher() { runtime_.shutdown(); }

bool Dispatcher::dispatch(std::string_view name, ArgumentJson args, AnswerChannel answer) {
  const auto found = commands_.find(name);
  if (found == commands_.end()) return false;
  const CommandSpec& command = *found->second;

  if (command.runs == Runs::kSynchronous) {
    deliver(answer, run_guarded(command, args), command.name);
    return true;
  }

  // One closure runs the command and the other answers for a dropped job, so each holds its own
  // copy of answer. The captured command refers to the spec itself, not to a local of this call.
  PoolJob job{
      [this, &command, args = std::move(args), answer] {
        deliver(answer, run_guarded(command, args), command.name);
      },
      [&command, answer] { deliver(answer, reject(command_abandoned_text(command.name)), command.name); },
  };
  if (command.runs == Runs::kTask) {
    runtime_.spawn(std::move(job));
  } else {
    runtime_.spawn_blocking(std::move(job));
  }
  return true;
}

Answer Dispatcher::run_guarded(const CommandSpec& command, const ArgumentJson& args) const {
  std::string cause;
  try {
    return command.run(args, services_);
  } catch (const std::exception& error) {
    cause = error.what();
  } catch (...) {
    cause = "unknown error";
  }
  auto text = command_failed_text(command.name, cause);
  log::logger(log::kShell)->error("{}", text);
  return reject(std::move(text));
}

}  // namespace sorvane::shell
