#pragma once
// Whether the symbolic links inside a folder stay inside it. An unpacked
// update becomes the installed application, so a link in it that leads
// elsewhere would make the installation read or run whatever lies there.
#include <filesystem>
#include <optional>

namespace sorvane::host {

// The first symbolic link under `root` (its path relative to `root`) that
// resolves outside `root`: an absolute target, a ".." past `root`, either
// of them through any chain of links, or a chain too long to follow.
// Nothing when every link stays inside. Throws std::runtime_error when the
// folder cannot be read.
std::optional<std::filesystem::path> first_escaping_link(const std::filesystem::path& root);

}  // namespace sorvane::host
