#include "host_event_loops.h"

#include "app_folders.h"
#include "app_host.h"
#include "common/log.h"
#include "platform/folders.h"
#include "remembered_port.h"
#include "serve_arguments.h"
#include "shell/reserved_stdout.h"
#include "window_module.h"

#include <cstdio>
#include <optional>

namespace sorvane::host {
namespace {

// The setup step, then the dispatcher; false when the setup step failed
// (an unrecoverable error, already written to standard error).
bool attach_dispatcher(AppHost& host, const std::function<shell::ManagedStates()>& setup,
                       const MakeDispatcher& make_dispatcher) {
  try {
    host.set_dispatcher(make_dispatcher(host.app_handle(), setup()));
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
}

// The server for the window: on the port of earlier runs, so the page keeps
// its origin and with it its local storage.
AppServer& start_window_server(AppHost& host, const std::optional<std::filesystem::path>& webview) {
  if (!webview) return host.start_server(0);
  const auto port_file = *webview / "port";
  const std::optional<int> remembered = read_remembered_port(port_file);
  AppServer& server = host.start_server(remembered.value_or(0), true);
  if (!remembered) {
    remember_port(port_file, server.port());
  } else if (server.port() != *remembered) {
    log::logger(log::kShell)->warn(
        "Port {} is taken; the page's saved state of earlier runs is not available in this run",
        *remembered);
  }
  return server;
}

}  // namespace

shell::EventLoop window_event_loop(MakeDispatcher make_dispatcher) {
  return [make_dispatcher = std::move(make_dispatcher)](
             const shell::AppConfig& config, const std::function<shell::ManagedStates()>& setup) {
    const WindowModule* module = nullptr;
    try {
      module = &window_module();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return shell::kUnrecoverableExit;
    }
    if (!module->start_toolkit()) {
      std::fprintf(stderr, "Cannot open the window: no display (use `sorvane serve`)\n");
      return shell::kUnrecoverableExit;
    }
    std::optional<std::filesystem::path> webview;
    if (auto data = platform::app_data_dir()) webview = *data / "webview";

    AppHost host(static_asset_roots(), updater_settings_of_this_build());
    AppServer& server = start_window_server(host, webview);
    const std::unique_ptr<DesktopWindow> window =
        module->open(webview, server.access().origin(), host.main_loop(), config.window);
    host.set_window_services(window->services());
    if (!attach_dispatcher(host, setup, make_dispatcher)) return shell::kUnrecoverableExit;
    window->load(server.access().entry_url());
    window->show();
    const int code = host.main_loop().run();
    host.stop_server();
    return host.restart_requested() ? host.restart(own_arguments()) : code;
  };
}

shell::EventLoop serve_event_loop(int port, MakeDispatcher make_dispatcher, bool test_controls) {
  return [port, make_dispatcher = std::move(make_dispatcher), test_controls](
             const shell::AppConfig&, const std::function<shell::ManagedStates()>& setup) {
    AppHost host(static_asset_roots(), updater_settings_of_this_build());
    if (test_controls) host.enable_test_controls();
    try {
      host.start_server(port);
    } catch (const std::exception& e) {
      log::logger(log::kShell)->error("{}", e.what());
      return 1;
    }
    // Standard output carries the URL line and nothing else (scripts read
    // it as the address to open); the URL is never logged: it holds the
    // secret that opens the app.
    std::optional<shell::ReservedStdout> url_out(std::in_place);
    if (!attach_dispatcher(host, setup, make_dispatcher)) return shell::kUnrecoverableExit;
    url_out->write(host.server().access().entry_url() + "\n");
    const int served_port = host.server().port();
    const int code = host.main_loop().run();
    host.stop_server();
    // The next run prints its URL on the same standard output.
    url_out.reset();
    // The next run takes this run's port: the page keeps its origin, and
    // with it its stored sign-in and render queue.
    return host.restart_requested() ? host.restart(with_port(own_arguments(), served_port)) : code;
  };
}

}  // namespace sorvane::host
