#pragma once
// Percent-encoding of the values the service puts into addresses.
#include <string>
#include <string_view>

namespace sorvane::devservice {

// Every byte but ASCII letters, digits and "-._~" as %XX.
std::string encode_component(std::string_view text);
// The same for each segment of a slash-separated path; the slashes stay.
std::string encode_path(std::string_view path);

}  // namespace sorvane::devservice
