/*
 * Stands in for the application when no window exists: events are only logged, and an exit request
 * is stored.
 */
#include "shell/headless_app_handle.h"

#include "common/log.h"

namespace sorvane::shell {

void HeadlessAppHandle::emit(std::string_view event, const nlohmann::json&) {
  log::logger(log::kShell)->debug("Event {} not sent: no window is open", event);
}

void HeadlessAppHandle::allow_asset_file(const std::filesystem::path&) {}

void HeadlessAppHandle::exit(int code) {
  // Stored before the flag, so a thread that sees the flag finds the code.
  exit_code_.store(code);
  exit_requested_.store(true);
}

std::optional<int> HeadlessAppHandle::requested_exit() const {
  if (!exit_requested_.load()) return std::nullopt;
  return exit_code_.load();
}

}  // namespace sorvane::shell
