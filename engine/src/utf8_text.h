// The few UTF-8 facts the engine needs about texts it hands back.
#pragma once

#include <cstddef>
#include <string_view>

namespace sorvane::engine {

bool is_valid_utf8(std::string_view text);

// User-perceived characters of valid UTF-8: a base character with the marks,
// joiners, variation selectors and skin-tone modifiers that attach to it
// counts once, as does CR LF and a pair of regional indicators (a flag).
size_t user_perceived_length(std::string_view text);

}  // namespace sorvane::engine
