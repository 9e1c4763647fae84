// The `sorvane` program. Without arguments it is the desktop application;
// a first argument names a subcommand.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_event_loops.h"
#include "host/serve_arguments.h"
#include "common/log.h"
#include "platform/folders.h"
#include "shell/startup.h"

namespace {

using Arguments = std::vector<std::string>;

// Stand-in for the command dispatcher until it lands: the two commands the
// minimal page uses.
sorvane::host::DispatchHook interim_dispatcher(sorvane::shell::AppHandle&,
                                               sorvane::shell::ManagedStates) {
  return [](std::string_view name, nlohmann::json args, sorvane::shell::AnswerChannel answer) {
    if (name == "log_frontend") {
      const std::string message = args.value("message", "");
      sorvane::log::logger(sorvane::log::kShell)->info("[frontend] {}", message.substr(0, 600));
      answer({true, nullptr});
      return true;
    }
    if (name == "get_log_file_path") {
      answer({true, sorvane::platform::log_file_path().string()});
      return true;
    }
    return false;
  };
}

// `sorvane serve [--port N]`: the app server without a window. Console log
// lines go to standard error; standard output carries only the URL.
int serve(const Arguments& arguments) {
  const auto parsed = sorvane::host::parse_serve_arguments(arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "sorvane serve: %s\nusage: sorvane serve [--port N]\n", parsed.error.c_str());
    return 2;
  }
  return sorvane::shell::run(sorvane::host::serve_event_loop(parsed.port, interim_dispatcher),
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
  };
  return table;
}

int dispatch(const Arguments& arguments) {
  if (arguments.empty()) {
    return sorvane::shell::run(sorvane::host::window_event_loop(interim_dispatcher));
  }
  for (const Subcommand& subcommand : subcommands()) {
    if (arguments.front() == subcommand.name) {
      return subcommand.run(Arguments(arguments.begin() + 1, arguments.end()));
    }
  }
  std::fprintf(stderr, "sorvane: unknown subcommand '%s'\n", arguments.front().c_str());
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
