// The `sorvane` program: the window, or `sorvane serve [--port N]`.
#include "host/app_folders.h"
#include "host/app_host.h"
#include "host/run_serve.h"
#include "host/run_window.h"
#include "common/log.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Stand-in for the command dispatcher until it lands: the two commands the
// minimal page uses.
sorvane::host::DispatchHook interim_dispatcher() {
  return [](std::string_view name, nlohmann::json args, sorvane::shell::AnswerChannel answer) {
    if (name == "log_frontend") {
      const std::string message = args.value("message", "");
      sorvane::log::logger(sorvane::log::kShell)->info("[frontend] {}", message.substr(0, 600));
      answer({true, nullptr});
      return true;
    }
    if (name == "get_log_file_path") {
      const char* xdg = std::getenv("XDG_DATA_HOME");
      const char* home = std::getenv("HOME");
      std::filesystem::path base = xdg && *xdg ? std::filesystem::path(xdg)
                                   : home && *home ? std::filesystem::path(home) / ".local/share"
                                                   : std::filesystem::path(".");
      answer({true, (base / "com.sorvane.desktop/logs/sorvane.log").string()});
      return true;
    }
    return false;
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  sorvane::host::AppHost host(sorvane::host::static_asset_roots());
  if (!args.empty() && args[0] == "serve") {
    const auto serve = sorvane::host::parse_serve_arguments(
        std::span<const std::string>(args).subspan(1));
    if (!serve.error.empty()) {
      std::cerr << "sorvane serve: " << serve.error << "\nusage: sorvane serve [--port N]\n";
      return 2;
    }
    return sorvane::host::run_serve(host, interim_dispatcher(), serve.port);
  }
  if (!args.empty()) {
    std::cerr << "usage: sorvane [serve [--port N]]\n";
    return 2;
  }
  return sorvane::host::run_window(host, interim_dispatcher());
}
