#pragma once
// White space as Unicode defines it (the White_Space property), in UTF-8.
#include <string_view>

namespace sorvane::common {

// `text` without leading and trailing Unicode white space. Bytes that are
// not valid UTF-8 are never white space.
std::string_view trim_white_space(std::string_view text);

// True for the empty text and for text of white space only.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace sorvane::common
