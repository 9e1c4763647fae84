#pragma once
// The five media-scan commands. Each runs in its command's task, does its
// file-system work and engine calls on that thread and answers its list, or
// one of two error texts: "No camera media found on drive: {drivePath}" and
// "Directory does not exist: {path}", with the path as the page sent it.
// Each reads only inside the allowed roots or what the operator picked: a
// path outside is refused with "Path is outside allowed directories: {path}"
// whether or not it exists (judged by its nearest existing folder).
#include <string>
#include <vector>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "video/media_scan.h"

namespace sorvane::video {

template <typename T>
using CommandResult = common::Expected<T, std::string>;

// The card's media (camera_media_layout), fast, granted to the asset scope.
CommandResult<ScanResult> scan_sd_card_for_media(shell::AppHandle& app,
                                                 const std::string& drive_path);

// The card's videos with durations; no asset grants.
CommandResult<std::vector<VideoFile>> scan_sd_card_for_videos(shell::AppHandle& app,
                                                              const std::string& drive_path);

// A folder at every depth, with durations / fast; granted to the asset scope.
CommandResult<ScanResult> scan_directory_for_media(shell::AppHandle& app, const std::string& path);
CommandResult<ScanResult> scan_directory_for_media_fast(shell::AppHandle& app,
                                                        const std::string& path);

// The video files directly in a folder (links followed) that the engine can
// read, sorted by file name. Its name filter differs from media_file_kind:
// the "_preview.mp4"/"_final.mp4" test here is case-sensitive.
CommandResult<std::vector<VideoFile>> scan_directory_for_videos(shell::AppHandle& app,
                                                               const std::string& path);

}  // namespace sorvane::video
