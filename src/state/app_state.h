#pragma once
// The shell's process-wide state record, made once by the setup step. No
// command reads it; nothing is persisted.
#include <cstdlib>
#include <string>

namespace sorvane::state {

inline constexpr const char* kDevelopmentApiUrl = "http://127.0.0.1:3000";

struct AppState {
  // $SORVANE_API_URL when set (an empty value stays empty), else the local
  // development service. Not the address the service client uses.
  std::string api_url;
  // tracks, current_render_job and videos join when their records exist.
};

inline AppState make_app_state() {
  const char* url = std::getenv("SORVANE_API_URL");
  return AppState{url != nullptr ? std::string(url) : std::string(kDevelopmentApiUrl)};
}

}  // namespace sorvane::state
