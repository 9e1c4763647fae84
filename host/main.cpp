// The `sorvane` program. Without arguments it is the desktop application;
// a first argument names a subcommand.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shell/invoke_command.h"
#include "shell/startup.h"

namespace {

using Arguments = std::vector<std::string>;

struct Subcommand {
  std::string_view name;
  int (*run)(const Arguments& arguments);  // arguments after the name
};

// One line per subcommand.
const std::vector<Subcommand>& subcommands() {
  static const std::vector<Subcommand> table = {
      {"invoke", &sorvane::shell::run_invoke_command},
  };
  return table;
}

// Until the window exists the application stops after start-up: the event
// loop is only the setup step, and the process ends with status 0.
int run_without_window(const sorvane::shell::AppConfig&,
                       const std::function<sorvane::shell::ManagedStates()>& setup) {
  try {
    setup();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return sorvane::shell::kUnrecoverableExit;
  }
  return 0;
}

int dispatch(const Arguments& arguments) {
  if (arguments.empty()) return sorvane::shell::run(run_without_window);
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
