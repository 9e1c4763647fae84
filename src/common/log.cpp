#include "common/log.h"

#include <mutex>
#include <string>

namespace sorvane::log {

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  static std::mutex creating;
  const std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  std::lock_guard lock(creating);
  if (auto existing = spdlog::get(name)) return existing;
  const auto& sinks = spdlog::default_logger()->sinks();
  auto created = std::make_shared<spdlog::logger>(name, sinks.begin(), sinks.end());
  // Applies the level filter read from SPDLOG_LEVEL and the installed format.
  spdlog::initialize_logger(created);
  return created;
}

}  // namespace sorvane::log
