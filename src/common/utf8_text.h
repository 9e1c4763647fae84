#pragma once
// Texts as the system shows and stores them: valid UTF-8 (utf8_lossy and
// path_to_text in path_text.h), measured in Unicode scalar values rather
// than bytes.
#include "common/path_text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::common {

bool is_valid_utf8(std::string_view bytes);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view text);

// The first / last `count` scalar values of valid UTF-8 text (the whole text
// when it is shorter). Never splits a character.
std::string_view first_scalars(std::string_view text, std::size_t count);
std::string_view last_scalars(std::string_view text, std::size_t count);

}  // namespace sorvane::common
