/*
 * Works out the program's folders from the environment, treating an empty variable as unset. The
 * data folder falls back from XDG_DATA_HOME to the home folder, and the log and application paths
 * build on it. Nothing is created or checked for existence.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace sorvane::platform {
namespace {

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// $USER, else the account name of the effective user.
std::string user_name() {
  if (auto user = non_empty_env("USER")) return *user;
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::string buffer(16384, '\0');
  // A return of 0 with a null `found` means the user has no entry, so both are tested. The name
  // points into `buffer` and is copied on return.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  // Without an entry, the number itself serves as the name.
  return std::to_string(geteuid());
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  if (auto home = non_empty_env("HOME")) return std::filesystem::path(*home);
  return std::nullopt;
}

std::optional<std::filesystem::path> user_data_dir() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  if (auto xdg = non_empty_env("XDG_DATA_HOME"); xdg && xdg->front() == '/') {
    return std::filesystem::path(*xdg);
  }
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

std::filesystem::path log_file_path() {
  // With no data folder the log path becomes relative to the working directory.
  const std::filesystem::path base = user_data_dir().value_or(".");
  return base / kLogFolderName / "logs" / "sorvane.log";
}

std::optional<std::filesystem::path> app_data_dir() {
  if (auto data = user_data_dir()) return *data / kAppIdentifier;
  return std::nullopt;
}

std::vector<std::filesystem::path> removable_media_roots() {
  // The override replaces both per-user roots rather than adding to them.
  if (auto root = non_empty_env("SORVANE_VOLUMES_ROOT")) return {std::filesystem::path(*root)};
  const std::string user = user_name();
  return {std::filesystem::path("/media") / user, std::filesystem::path("/run/media") / user};
}

}  // namespace sorvane::platform
