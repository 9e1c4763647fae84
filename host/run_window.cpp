/*
 * Runs the application in a window, in an order that matters: GTK must be up before the window is
 * built, and the server must be running before its origin and entry URL can be asked for.
 */
#include "run_window.h"

#include "app_folders.h"
#include "common/log.h"
#include "main_window.h"
#include "remembered_port.h"

#include <gtk/gtk.h>

namespace sorvane::host {

int run_window(AppHost& host, DispatchHook dispatch) {
  // Unlike gtk_init, this returns false without a display instead of ending the program.
  if (!gtk_init_check(nullptr, nullptr)) {
    log::logger(log::kShell)->error("Cannot open the window: no display (use `sorvane serve`)");
    return 1;
  }
  const auto website_data = application_data_folder() / "webview";
  const auto port_file = website_data / "port";
  const std::optional<int> remembered = read_remembered_port(port_file);
  AppServer& server = host.start_server(std::move(dispatch), remembered.value_or(0), true);
  // Stored only when there was none. A port taken for one run stays in the file, so the next run
  // tries it again.
  if (!remembered) {
    remember_port(port_file, server.port());
  } else if (server.port() != *remembered) {
    // Another program holds the port: run, but say why saved state is missing.
    log::logger(log::kShell)->warn(
        "Port {} is taken; the page's saved state of earlier runs is not available in this run",
        *remembered);
  }

  MainWindow window(website_data, server.access().origin(), host.main_loop());
  window.load(server.access().entry_url());
  window.show();
  const int code = host.main_loop().run();
  host.stop_server();
  return code;
}

}  // namespace sorvane::host
