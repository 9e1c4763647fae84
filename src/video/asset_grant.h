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

}  // namespace sorvane::video
