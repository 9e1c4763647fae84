#pragma once
// The shell's process-wide state, made once at start-up. Nothing reads or
// changes it afterwards and it has no JSON form; it is not the base address
// the service client uses.
#include "state/music_track.h"
#include "state/render_job.h"
#include "state/video_info.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::state {

inline constexpr const char* kDevelopmentApiUrl = "http://127.0.0.1:3000";

struct AppState {
  std::string api_url;
  std::vector<MusicTrack> tracks;
  std::optional<RenderJob> current_render_job;
  std::map<std::string, VideoInfo> videos;
};

// `api_url` from SORVANE_API_URL when it is set and valid UTF-8 (an empty
// value stays empty), else the local development address.
AppState make_app_state();

}  // namespace sorvane::state
