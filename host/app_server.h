#pragma once
// The app's own origin: one HTTP server on 127.0.0.1 that serves the page,
// takes calls (POST /ipc/<command> and POST /platform/<name>), pushes events
// (GET /events, Server-Sent Events) and serves local media within the asset
// scope (GET /asset/<path>, with byte ranges so video seeks).
//
// A call never holds its request: the request names the page and a call id
// (headers X-Sorvane-Page and X-Sorvane-Call), is acknowledged with 202 at
// once, and the answer {call, resolved, value} comes as the event
// "ipc-answer" on that page's event stream; a large one as {call, parcel},
// the page then fetching it once from GET /answers/<parcel>?page=<page>.
// A page has only a handful of connections per origin; minutes-long
// commands must not take them from the polls. Calls refused before they
// run (arguments that are not JSON, a missing id, an operation not
// permitted) answer 400 with the text at once.
#include "access_guard.h"
#include "asset_scope.h"
#include "command_bridge.h"
#include "event_hub.h"
#include "http_server.h"
#include "page_settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace sorvane::host {


// The page's platform operations.
struct PlatformHook {
  // The refusal text for an operation the page may not call; none when it may.
  std::function<std::optional<std::string>(const std::string& name)> refusal;
  // Runs a permitted operation and answers through the channel, exactly once.
  std::function<void(const std::string& name, nlohmann::ordered_json args, shell::AnswerChannel answer)> submit;
};

class AppServer {
 public:
  // A call taken: its answer follows on the event stream.
  static constexpr int kAcceptedStatus = 202;
  // A call refused before it ran, with the rejection text. Refused access is 403.
  static constexpr int kRejectedStatus = 400;
  static constexpr std::string_view kAnswerEvent = "ipc-answer";
  // The call's registration number on its acknowledgement.
  static constexpr std::string_view kRegisteredHeader = "X-Sorvane-Registered";

  // `page`: the security policy every page response carries and the
  // service address written into index.html.
  AppServer(AssetScope& scope, EventHub& events, CommandBridge& bridge,
            PageSettings page, PlatformHook platform = {}, HttpTiming timing = {});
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
