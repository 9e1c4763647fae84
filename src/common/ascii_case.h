#pragma once
// Case folding of ASCII letters only, for keywords, header names and file
// extensions: independent of the process locale, other bytes kept as they are.
#include <string>
#include <string_view>

namespace sorvane::common {

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Whether `text` begins with `prefix`, ASCII letters compared without case
// ("HTTPS://host" begins with "https://").
bool starts_with_ascii_ignoring_case(std::string_view text, std::string_view prefix);

}  // namespace sorvane::common
