#pragma once
// The version built into the program. The running version is
// `platform::app_version()`: a packaged application folder names its own.
#include <string_view>

namespace sorvane::shell {

inline constexpr std::string_view kVersion = "1.6.0";

}  // namespace sorvane::shell
