#pragma once
// The application's version: the start line, the support bundle and the
// support report all print this one constant.
#include <string_view>

namespace sorvane::shell {

inline constexpr std::string_view kVersion = "1.6.0";

}  // namespace sorvane::shell
