/*
 * Builds the host's configuration from its defaults, replacing the identifier and version with the
 * platform's values.
 */
#include "shell/app_config.h"

#include "platform/folders.h"
#include "platform/release_info.h"

namespace sorvane::shell {

AppConfig build_app_config() {
  AppConfig config;
  config.identifier = platform::kAppIdentifier;
  config.version = std::string(platform::app_version());
  return config;
}

}  // namespace sorvane::shell
