/*
 * Owns the objects behind the running app and ties them together with callbacks that capture
 * `this` and look up the window, the dispatcher and the services when called. The constructor
 * builds the platform services, start_server() adds the bridge and then the server that refers to
 * it, and stop_server() takes them down. The destructor calls stop_server() again after an
 * explicit stop.
 */
#include "app_host.h"

#include "api/api_base_url.h"
#include "page_settings.h"
#include "platform/folders.h"
#include "platform/release_info.h"
#include "url_opener.h"

namespace sorvane::host {

AppHost::AppHost(std::vector<std::filesystem::path> asset_roots, UpdaterSettings updater_settings)
    : scope_(std::move(asset_roots)),
      handle_(events_, scope_, loop_, &picked_),
      credentials_(CredentialStore::for_service(std::string(platform::kAppIdentifier))),
      updater_(std::make_unique<Updater>(std::move(updater_settings), shell::HttpClient())) {
  platform_ = std::make_unique<PlatformServices>(PlatformDependencies{
      post_to_main_thread,
      [this]() -> WindowServices& { return *window_; },
      *credentials_,
      *updater_,
      open_url_with_system,
      [this] {
        // Recorded before the loop is told to quit, so restart_requested() already holds when the
        // loop's caller asks.
        restart_.request();
        loop_.quit(0);
      },
      [this](std::string_view event, const nlohmann::json& payload) { events_.publish(event, payload); },
      [] { return platform::app_data_dir(); },
      std::string(platform::app_version()),
      [this](const nlohmann::ordered_json& paths) { picked_.add(paths); }});
}

AppHost::~AppHost() { stop_server(); }

AppServer& AppHost::start_server(int port, bool any_port_if_taken) {
  auto dispatch = [this](std::string_view name, nlohmann::ordered_json args,
                         shell::AnswerChannel answer) {
    // Reads dispatch_ at each call, so a dispatcher set after the server started takes effect.
    // While it is empty the result is false and `answer` is not moved from.
    return dispatch_ && dispatch_(name, std::move(args), std::move(answer));
  };
  bridge_ = std::make_unique<CommandBridge>(std::move(dispatch), post_to_main_thread);
  server_ = std::make_unique<AppServer>(
      scope_, events_, *bridge_, page_settings_for(api::api_base_url(), updater_->has_usable_key()),
      PlatformHook{[this](const std::string& name) { return platform_->refusal(name); },
                   [this](const std::string& name, nlohmann::ordered_json args, shell::AnswerChannel answer) {
                     platform_->submit(name, std::move(args), std::move(answer));
                   }});
  server_->start(port, any_port_if_taken);
  return *server_;
}

void AppHost::stop_server() {
  platform_->shut_down();
  if (server_) server_->stop();
  // The server holds a reference to the bridge, so it goes first.
  server_.reset();
  bridge_.reset();
}

}  // namespace sorvane::host
