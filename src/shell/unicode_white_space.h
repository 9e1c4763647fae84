#pragma once
// White space as Unicode defines it (the White_Space property), in UTF-8.
#include <cstddef>
#include <string_view>

namespace sorvane::shell {

// The length in bytes of the white-space character at byte `at` of valid
// UTF-8 `text`, or 0 when the character there is not white space.
std::size_t white_space_at(std::string_view text, std::size_t at);

// The length in bytes of the character at byte `at` of valid UTF-8 `text`.
std::size_t character_size_at(std::string_view text, std::size_t at);

// True for the empty text and for text of white space only.
bool is_white_space_only(std::string_view text);

}  // namespace sorvane::shell
