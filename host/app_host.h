#pragma once
// What the window and `serve` share: the asset scope, the event hub, the
// main loop, the application handle, and the app server once started.
#include "app_server.h"
#include "asset_scope.h"
#include "command_bridge.h"
#include "desktop_app_handle.h"
#include "event_hub.h"
#include "main_loop.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace sorvane::host {

class AppHost {
 public:
  explicit AppHost(std::vector<std::filesystem::path> asset_roots);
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

 private:
  AssetScope scope_;
  EventHub events_;
  MainLoop loop_;
  DesktopAppHandle handle_;
  DispatchHook dispatch_;
  std::unique_ptr<CommandBridge> bridge_;
  std::unique_ptr<AppServer> server_;
};

}  // namespace sorvane::host
