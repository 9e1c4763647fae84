#pragma once
// Automation hooks for test runs: a sign-in token and a camera mode handed
// to the page from the environment. Both read the environment afresh at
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

}  // namespace sorvane::shell
