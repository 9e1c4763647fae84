/*
 * Runs a single command from the command line and turns its answer into output and an exit status.
 * Arguments are checked first, so wrong usage ends before any start-up; then `run` is given a
 * callback that builds the states, dispatches the command and waits for its answer.
 */
#include "shell/invoke_command.h"

#include "common/json_writer.h"
#include "shell/command_table.h"
#include "shell/command_texts.h"
#include "shell/dispatcher.h"
#include "shell/headless_app_handle.h"
#include "shell/reserved_stdout.h"
#include "shell/startup.h"

#include <fmt/format.h>

#include <cstdio>
#include <future>

namespace sorvane::shell {
namespace {

constexpr int kAnswered = 0;
constexpr int kRejected = 1;
constexpr int kWrongUsage = 2;

}  // namespace

int run_invoke_command(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    fmt::print(stderr, "usage: sorvane invoke NAME [JSON]\n");
    return kWrongUsage;
  }
  const std::string& name = args[0];
  // A command called without JSON gets an empty object.
  ArgumentJson arguments = ArgumentJson::object();
  if (args.size() == 2) {
    try {
      arguments = ArgumentJson::parse(args[1]);
    } catch (const std::exception& error) {
      fmt::print(stderr, "invalid JSON arguments for command {}: {}\n", name, error.what());
      return kWrongUsage;
    }
  }

  ReservedStdout out;
  auto run_one_command = [&](const AppConfig&, const std::function<ManagedStates()>& setup) {
    ManagedStates states;
    try {
      states = setup();
    } catch (const std::exception& error) {
      fmt::print(stderr, "{}\n", error.what());
      return kUnrecoverableExit;
    }
    HeadlessAppHandle app;
    Dispatcher dispatcher(command_table(), app, states.http_client);
    // The answer may arrive on another thread, so the promise carries it back to this one.
    std::promise<Answer> answered;
    auto future = answered.get_future();
    const bool handled = dispatcher.dispatch(
        name, std::move(arguments), [&answered](Answer a) { answered.set_value(std::move(a)); });
    // Waits only when the dispatcher took the command; an unknown name is rejected here, as
    // waiting for an answer could block forever.
    const Answer answer = handled ? future.get() : reject(command_not_found_text(name));

    int status = kAnswered;
    if (answer.resolved) {
      out.write(common::write_json(answer.value) + "\n");
    } else {
      // A string is printed bare, without JSON quotes; other values are printed as JSON.
      const auto text =
          answer.value.is_string() ? answer.value.get<std::string>() : common::write_json(answer.value);
      fmt::print(stderr, "{}\n", text);
      status = kRejected;
    }
    // A requested exit code wins over the answer's status, so a rejected command that asked for 0
    // exits with 0.
    return app.requested_exit().value_or(status);
  };
  return run(run_one_command, ConsoleStream::standard_error);
}

}  // namespace sorvane::shell
