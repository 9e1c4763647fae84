#pragma once
// Texts as the system shows and stores them: valid UTF-8, measured in Unicode
// scalar values rather than bytes.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::common {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every sequence that is not valid UTF-8 replaced by U+FFFD
// (one replacement per maximal ill-formed subpart, as Unicode recommends).
std::string utf8_lossy(std::string_view bytes);

// A path as text: its bytes, invalid UTF-8 replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view text);

// The first / last `count` scalar values of valid UTF-8 text (the whole text
// when it is shorter). Never splits a character.
std::string_view first_scalars(std::string_view text, std::size_t count);
std::string_view last_scalars(std::string_view text, std::size_t count);

}  // namespace sorvane::common
