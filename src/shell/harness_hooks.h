#pragma once
// Automation hooks for test runs: a sign-in token and a camera mode handed
// to the page from the environment, and the render preset whole-flow tests
// use where they do not judge the final encoder. Both read the environment afresh at
// every call; an unset variable or one that is not valid UTF-8 gives null.
#include <optional>
#include <string>

namespace sorvane::shell {

// `get_harness_auth`: SORVANE_HARNESS_TOKEN exactly as set, unless it is
// empty or white space only. The token is a credential: never log it.
std::optional<std::string> get_harness_auth();

// `get_harness_auto_combi`: SORVANE_HARNESS_AUTOCOMBI trimmed and
// lower-cased, when that is "handcam" or "outside".
std::optional<std::string> get_harness_auto_combi();

// SORVANE_HARNESS_RENDER_QUALITY trimmed and lower-cased is "preview": every
// sequence render then uses the Preview preset, whatever the page asked for.
bool harness_renders_preview();

}  // namespace sorvane::shell
