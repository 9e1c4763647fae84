#pragma once
// `get_support_bundle`: what support staff need first, in one object.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace sorvane::shell {

// The number of lines of `text`: its line feeds, plus one when text follows
// the last of them (0 for the empty text).
std::size_t count_lines(std::string_view text);

// {"app_version", "log_lines", "logs", "os"} in this order: the version,
// the sanitized log excerpt and its line count, and "Linux {version}".
// Never fails.
nlohmann::ordered_json support_bundle(std::string_view logs);
nlohmann::ordered_json get_support_bundle();

}  // namespace sorvane::shell
