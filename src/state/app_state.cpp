/*
 * Builds the start-up state: only the service address is filled in, while tracks, render job and
 * videos start empty.
 */
#include "state/app_state.h"

#include "common/utf8_text.h"

#include <cstdlib>

namespace sorvane::state {

AppState make_app_state() {
  AppState state;
  const char* configured = std::getenv("SORVANE_API_URL");
  state.api_url = configured != nullptr && common::is_valid_utf8(configured) ? configured : kDevelopmentApiUrl;
  return state;
}

}  // namespace sorvane::state
