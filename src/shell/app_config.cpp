#include "shell/app_config.h"

#include "platform/folders.h"
#include "shell/version.h"

namespace sorvane::shell {

AppConfig build_app_config() {
  AppConfig config;
  config.identifier = platform::kAppIdentifier;
  config.version = std::string(kVersion);
  return config;
}

}  // namespace sorvane::shell
