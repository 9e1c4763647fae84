#pragma once
// The end of the log file, read from the back: the support excerpt needs only
// its last lines, and the log of a busy season can be large.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::shell {

// The bytes of the last `line_count` lines of `file` (lines end at "\n"; a
// final "\n" does not start another line), read backwards in chunks until
// enough line feeds are seen. None when the file cannot be opened or read.
std::optional<std::string> read_last_lines(const std::filesystem::path& file, std::size_t line_count);

}  // namespace sorvane::shell
