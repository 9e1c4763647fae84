#pragma once
// Paths as texts: every byte sequence that is not valid UTF-8 becomes U+FFFD.
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::common {

// `bytes` with each maximal invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The path's bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The text after the last '/' of a path text (the whole text when it has
// none): the file name that log lines and labels show.
std::string_view last_path_component(std::string_view path);

}  // namespace sorvane::common
