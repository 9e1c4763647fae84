#pragma once
// The one place where command invocations arrive. It finds the command by
// its exact name in a command table, runs synchronous commands at once on
// the calling thread and every other command as a task on the runtime, and
// answers each request exactly once: with the handler's result, its error
// text, a decoding rejection, or (when the handler throws) an error text.
#include "shell/command_arguments.h"
#include "shell/command_spec.h"
#include "shell/invocation.h"
#include "shell/task_runtime.h"

#include <memory>
#include <string_view>
#include <unordered_map>

namespace sorvane::shell {

class Dispatcher {
 public:
  // `table` must outlive the dispatcher.
  Dispatcher(const CommandTable& table, AppHandle& app, std::shared_ptr<HttpClient> http,
             RuntimeSizing sizing = RuntimeSizing::for_this_machine());
  // Waits for running tasks and joins the pools' threads; queued tasks are
  // answered with a rejection.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Returns false, without touching `answer`, when no command has exactly
  // this name (the caller then rejects with command_not_found_text).
  // Otherwise the request is answered through `answer`: before the call
  // returns for a synchronous command, later from a pool thread for a task.
  bool dispatch(std::string_view name, ArgumentJson args, AnswerChannel answer);

 private:
  Answer run_guarded(const CommandSpec& command, const ArgumentJson& args) const;

  std::unordered_map<std::string_view, const CommandSpec*> commands_;
  TaskRuntime runtime_;
  CommandServices services_;
};

}  // namespace sorvane::shell
