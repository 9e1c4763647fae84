#include "app_host.h"

#include "content_security_policy.h"

namespace sorvane::host {

AppHost::AppHost(std::vector<std::filesystem::path> asset_roots)
    : scope_(std::move(asset_roots)), handle_(events_, scope_, loop_) {}

AppHost::~AppHost() { stop_server(); }

AppServer& AppHost::start_server(int port, bool any_port_if_taken) {
  auto dispatch = [this](std::string_view name, nlohmann::ordered_json args,
                         shell::AnswerChannel answer) {
    return dispatch_ && dispatch_(name, std::move(args), std::move(answer));
  };
  bridge_ = std::make_unique<CommandBridge>(std::move(dispatch), post_to_main_thread);
  server_ = std::make_unique<AppServer>(scope_, events_, *bridge_,
                                        content_security_policy(page_origins_from_build()));
  server_->start(port, any_port_if_taken);
  return *server_;
}

void AppHost::stop_server() {
  if (server_) server_->stop();
  server_.reset();
  bridge_.reset();
}

}  // namespace sorvane::host
