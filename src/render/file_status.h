#pragma once
// The metadata of a file-system entry, for paths that come from requests.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace sorvane::render {

// The metadata of the entry at `path`, links followed; none when it cannot
// be read. A path holding a NUL byte names no entry: the system call would
// only see the text before it, which is another path.
std::optional<struct stat> read_status(const std::filesystem::path& path);

// The same without following a link in the last component.
std::optional<struct stat> read_link_status(const std::filesystem::path& path);

// Whether the path holds a NUL byte.
bool holds_nul(const std::filesystem::path& path);

}  // namespace sorvane::render
