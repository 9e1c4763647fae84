#pragma once
// The app's own origin: one HTTP server on 127.0.0.1 that serves the page,
// carries invocations (POST /ipc/<command>), pushes events (GET /events,
// Server-Sent Events) and serves local media within the asset scope
// (GET /asset/<path>, with byte ranges so video seeks), and carries the
// page's platform operations (POST /platform/<name>).
#include "access_guard.h"
#include "asset_scope.h"
#include "command_bridge.h"
#include "event_hub.h"
#include "page_settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace sorvane::host {

class HttpServer;

// Answers one platform operation on the server thread that received it.
using PlatformHook = std::function<shell::Answer(const std::string& name, const nlohmann::ordered_json& args)>;

class AppServer {
 public:
  // Rejections of a command answer with this status; a resolved command
  // with 200. Refused access is 403.
  static constexpr int kRejectedStatus = 400;

  // `page`: the security policy every page response carries and the
  // service address written into index.html.
  AppServer(AssetScope& scope, EventHub& events, CommandBridge& bridge,
            PageSettings page, PlatformHook platform = {});
  ~AppServer();
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  // Binds 127.0.0.1:`port` (0: any free port; a taken port falls back to a
  // free one when `any_port_if_taken`) and serves on a thread of its own.
  // Throws std::runtime_error when no port can be bound.
  void start(int port, bool any_port_if_taken = false);
  // Ends open event streams and waiting invocations, then the server and
  // its connections: idle ones at once, busy ones after their answer.
  void stop();

  int port() const { return port_; }
  const AccessGuard& access() const { return *access_; }

 private:
  void install_routes();

  AssetScope& scope_;
  EventHub& events_;
  CommandBridge& bridge_;
  PageSettings page_;
  PlatformHook platform_;
  std::unique_ptr<HttpServer> server_;
  std::optional<AccessGuard> access_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace sorvane::host
