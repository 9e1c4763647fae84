#pragma once
// The user's well-known folders (Desktop, Pictures, Downloads) as the
// desktop names them in $XDG_CONFIG_HOME/user-dirs.dirs, read afresh at every
// call.
#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvane::platform {

enum class UserDir { kDesktop, kPictures, kDownloads };

// The folder user-dirs.dirs names, else $HOME/Desktop, $HOME/Pictures or
// $HOME/Downloads. None without $HOME, and none when the folder is set to
// $HOME itself (the desktop's way of switching it off). Whether it exists is
// not checked.
std::optional<std::filesystem::path> user_dir(UserDir which);

// The value of `key` ("XDG_PICTURES_DIR") in a user-dirs.dirs text, with
// "$HOME" expanded to `home`; none when absent or not an absolute path.
std::optional<std::filesystem::path> user_dir_from_config(std::string_view config, std::string_view key,
                                                          const std::filesystem::path& home);

}  // namespace sorvane::platform
