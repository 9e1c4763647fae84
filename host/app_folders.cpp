#include "app_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sorvane::host {
namespace fs = std::filesystem;
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

fs::path per_user_data_folder() {
  if (auto xdg = environment("XDG_DATA_HOME"); !xdg.empty()) return xdg;
  if (auto home = environment("HOME"); !home.empty()) return fs::path(home) / ".local/share";
  return ".";
}

fs::path private_temporary_folder() {
  if (auto runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty()) {
    return fs::path(runtime) / "sorvane";
  }
  return fs::path("/tmp") / ("sorvane-" + std::to_string(::getuid()));
}

std::vector<fs::path> removable_media_roots() {
  if (auto root = environment("SORVANE_VOLUMES_ROOT"); !root.empty()) return {root};
  const std::string user = environment("USER");
  if (user.empty()) return {};
  return {fs::path("/media") / user, fs::path("/run/media") / user};
}

}  // namespace

fs::path application_data_folder() { return per_user_data_folder() / "video.sorvane.desktop"; }

std::vector<fs::path> static_asset_roots() {
  std::vector<fs::path> roots{application_data_folder()};
  for (auto& root : removable_media_roots()) roots.push_back(std::move(root));
  roots.push_back(private_temporary_folder());
  return roots;
}

}  // namespace sorvane::host
