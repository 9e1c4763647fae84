#pragma once
// Grants single files to the page's asset URL, so it can show a clip or photo
// that lies outside the static asset scope.
#include <filesystem>
#include <string_view>

#include "shell/app_handle.h"

namespace sorvane::video {

// Asks the window to serve exactly this file from now on. A refusal is logged
// as a warning naming the file, `label` (the calling feature: "import scan
// video", "video metadata", ...) and the cause, and is otherwise ignored.
void allow_asset_file(shell::AppHandle& app, const std::filesystem::path& file,
                      std::string_view label);

// As allow_asset_file, for a path the page sent: the grant names the file the
// path resolves to now (every link followed), so the page is granted the file
// that was read, not whatever the path may lead to later. A path that cannot
// be resolved is logged as a refusal.
void allow_resolved_asset_file(shell::AppHandle& app, const std::filesystem::path& path,
                               std::string_view label);

}  // namespace sorvane::video
