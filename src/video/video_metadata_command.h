#pragma once
// The metadata command: what the editor needs to know of a clip before it
// shows it (length, picture size, frame rate, file time). It reads a clip
// inside the allowed roots or picked by the operator, and grants it to the
// page's asset URL once the engine read it as a recorded video.
#include <string>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "state/video_info.h"

namespace sorvane::video {

// A VideoInfo with a new id on every call, `path` as sent, `filename` its
// last piece and `created_at` the file's modification time in UTC ("" when
// the file cannot be read again). Errors: "Path is outside allowed
// directories" and "Video file not found: {path}" before the engine is
// asked, else the engine bridge's text unchanged.
common::Expected<state::VideoInfo, std::string> get_video_metadata(shell::AppHandle& app,
                                                                   const std::string& path);

}  // namespace sorvane::video
