/*
 * Looks up a well-known folder in the desktop's configuration text and falls back to the usual
 * name under the home folder. A configuration file that cannot be read counts as empty text, so it
 * leads to the same fallback as an absent key.
 */
#include "platform/user_dirs.h"

#include "platform/folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace sorvane::platform {
namespace {

std::filesystem::path config_home(const std::filesystem::path& home) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is ignored in favour of ~/.config.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return home / ".config";
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::filesystem::path> user_dir_from_config(std::string_view config, std::string_view key,
                                                          const std::filesystem::path& home) {
  std::optional<std::filesystem::path> found;
  std::istringstream lines{std::string(config)};
  for (std::string line; std::getline(lines, line);) {
    // KEY="$HOME/Folder" or KEY="/absolute/folder"; the last line wins.
    if (line.rfind(std::string(key) + "=\"", 0) != 0 || line.size() < key.size() + 3 || line.back() != '"') continue;
    // Skips the key, "=" and the opening quote, and leaves off the closing one. For
    // XDG_DESKTOP_DIR="$HOME/Desk", 28 characters with a key of 15, it takes 10 characters from
    // position 17: $HOME/Desk. The length test above keeps the subtraction from wrapping around.
    std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
    if (value.rfind("$HOME", 0) == 0) {
      value = home.string() + value.substr(5);
    } else if (value.empty() || value.front() != '/') {
      // An unusable value is passed over, so an earlier good line for the key still counts.
      continue;
    }
    found = std::filesystem::path(value);
  }
  return found;
}

std::optional<std::filesystem::path> user_dir(UserDir which) {
  const auto home = home_dir();
  if (!home) return std::nullopt;
  const char* key = which == UserDir::kDesktop    ? "XDG_DESKTOP_DIR"
                    : which == UserDir::kPictures ? "XDG_PICTURES_DIR"
                                                  : "XDG_DOWNLOAD_DIR";
  const char* fallback = which == UserDir::kDesktop ? "Desktop" : which == UserDir::kPictures ? "Pictures" : "Downloads";
  std::filesystem::path dir =
      user_dir_from_config(read_text(config_home(*home) / "user-dirs.dirs"), key, *home).value_or(*home / fallback);
  // Normalising keeps a trailing slash, so "$HOME/" and "$HOME" stay different paths. Both
  // spellings are compared to recognise the home folder.
  if (dir.lexically_normal() == home->lexically_normal() ||
      dir.lexically_normal() == (*home / "").lexically_normal()) {
    return std::nullopt;
  }
  return dir;
}

}  // namespace sorvane::platform
