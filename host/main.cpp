// The `sorvane` program. Without arguments it is the desktop application;
// a first argument names a subcommand.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_event_loops.h"
#include "host/serve_arguments.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/invoke_command.h"
#include "shell/startup.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr const char* kUsage = R"(Usage: sorvane [COMMAND]

  sorvane                     open the Sorvane window
  sorvane serve [--port N]    run without a window: serve the interface on
                              127.0.0.1 (port N, else a free one) and print
                              the one URL to open in a browser
  sorvane invoke NAME [JSON]  run one command with JSON arguments and print
                              its JSON answer
  sorvane help                show this text (also -h, --help)

Environment: SORVANE_API_URL sets the backend service's address.

Exit status:
  0    success
  1    `invoke`: the command was rejected (its text on standard error)
  2    wrong usage
  101  the application could not start
)";

int help(const Arguments&) {
  std::fputs(kUsage, stdout);
  return 0;
}

// The command dispatcher for the window and `serve`: the command table,
// handed the application handle and the shared HTTP client.
sorvane::host::DispatchHook make_dispatcher(sorvane::shell::AppHandle& app,
                                            sorvane::shell::ManagedStates states) {
  auto dispatcher = std::make_shared<sorvane::shell::Dispatcher>(sorvane::shell::command_table(), app,
                                                                 states.http_client);
  return [dispatcher](std::string_view name, nlohmann::ordered_json args,
                      sorvane::shell::AnswerChannel answer) {
    return dispatcher->dispatch(name, std::move(args), std::move(answer));
  };
}

// `sorvane serve [--port N] [--test-controls]`: the app server without a
// window. Console log lines go to standard error; standard output carries
// only the URL.
int serve(const Arguments& arguments) {
  const auto parsed = sorvane::host::parse_serve_arguments(arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "sorvane serve: %s\nusage: sorvane serve [--port N] [--test-controls]\n", parsed.error.c_str());
    return 2;
  }
  return sorvane::shell::run(sorvane::host::serve_event_loop(parsed.port, make_dispatcher, parsed.test_controls),
                             sorvane::shell::ConsoleStream::standard_error);
}

struct Subcommand {
  std::string_view name;
  int (*run)(const Arguments& arguments);  // arguments after the name
};

// One line per subcommand.
const std::vector<Subcommand>& subcommands() {
  static const std::vector<Subcommand> table = {
      {"serve", serve},
      {"invoke", &sorvane::shell::run_invoke_command},
      {"help", help},
      {"--help", help},
      {"-h", help},
  };
  return table;
}

int dispatch(const Arguments& arguments) {
  if (arguments.empty()) {
    return sorvane::shell::run(sorvane::host::window_event_loop(make_dispatcher));
  }
  for (const Subcommand& subcommand : subcommands()) {
    if (arguments.front() == subcommand.name) {
      return subcommand.run(Arguments(arguments.begin() + 1, arguments.end()));
    }
  }
  std::fprintf(stderr, "sorvane: unknown subcommand '%s'\n\n%s", arguments.front().c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return dispatch(Arguments(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    // An error nothing else caught: report it and end as a failed start.
    std::fprintf(stderr, "%s\n", error.what());
    return sorvane::shell::kUnrecoverableExit;
  }
}
