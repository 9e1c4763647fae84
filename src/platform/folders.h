#pragma once
// Where Sorvane keeps its files on Linux. Every function reads the
// environment afresh, so a changed variable takes effect at the next call.
#include <filesystem>
#include <optional>
#include <vector>

namespace sorvane::platform {

inline constexpr const char* kLogFolderName = "com.sorvane.desktop";
inline constexpr const char* kAppIdentifier = "video.sorvane.desktop";

// $HOME when set and not empty.
std::optional<std::filesystem::path> home_dir();

// The per-user data folder: $XDG_DATA_HOME when it is an absolute path,
// otherwise ~/.local/share; none when neither is known.
std::optional<std::filesystem::path> user_data_dir();

// <per-user data folder or ".">/com.sorvane.desktop/logs/sorvane.log.
// Whether the file exists is not checked.
std::filesystem::path log_file_path();

// <per-user data folder>/video.sorvane.desktop; none without a data folder.
std::optional<std::filesystem::path> app_data_dir();

// The folders under which removable volumes are mounted: $SORVANE_VOLUMES_ROOT
// alone when it is set and not empty, else /media/<user> and /run/media/<user>.
std::vector<std::filesystem::path> removable_media_roots();

}  // namespace sorvane::platform
