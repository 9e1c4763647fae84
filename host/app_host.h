#pragma once
// What the window and `serve` share: the asset scope, the event hub, the
// main loop, the application handle, the page's platform services, and the
// app server once started.
#include "app_server.h"
#include "asset_scope.h"
#include "command_bridge.h"
#include "credential_store.h"
#include "desktop_app_handle.h"
#include "event_hub.h"
#include "main_loop.h"
#include "picked_paths.h"
#include "platform_services.h"
#include "process_restart.h"
#include "updater.h"
#include "window_services.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace sorvane::host {

class AppHost {
 public:
  AppHost(std::vector<std::filesystem::path> asset_roots, UpdaterSettings updater_settings);
  ~AppHost();

  // Handed to the dispatcher, which needs it before the server starts.
  shell::AppHandle& app_handle() { return handle_; }
  MainLoop& main_loop() { return loop_; }

  // Starts the app server (see AppServer::start). Once only. Until
  // set_dispatcher(), every command name is unknown.
  AppServer& start_server(int port, bool any_port_if_taken = false);
  void stop_server();
  AppServer& server() { return *server_; }

  // Invocations go to `dispatch` from now on. Main thread only, like the
  // invocations themselves, so nothing races with it.
  void set_dispatcher(DispatchHook dispatch) { dispatch_ = std::move(dispatch); }
  // The window's services (full screen, file dialog); until then, and in
  // `serve`, those of no window. Main thread only.
  void set_window_services(WindowServices& window) { window_ = &window; }
  // `serve --test-controls`: preset dialog answers, recorded opened URLs.
  void enable_test_controls() { platform_->enable_test_controls(headless_); }

  // Once the loop has ended and the server stopped: whether the page asked
  // for a restart, and the restart itself with the next run's arguments
  // (does not return when it works).
  bool restart_requested() const { return restart_.requested(); }
  int restart(std::vector<std::string> arguments) { return restart_.run(std::move(arguments)); }

 private:
  AssetScope scope_;
  EventHub events_;
  MainLoop loop_;
  PickedPaths picked_;
  DesktopAppHandle handle_;
  DispatchHook dispatch_;
  HeadlessWindowServices headless_;
  WindowServices* window_ = &headless_;
  ProcessRestart restart_;
  std::unique_ptr<CredentialStore> credentials_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<PlatformServices> platform_;
  std::unique_ptr<CommandBridge> bridge_;
  std::unique_ptr<AppServer> server_;
};

}  // namespace sorvane::host
