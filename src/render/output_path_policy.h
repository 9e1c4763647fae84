#pragma once
// The checks a render's output path passes before the render claims the
// render slot: an absolute `.mp4` path whose folder lies, after every link
// is resolved, inside one of the allowed roots (render_output_roots). The
// folder is created when missing. The render goes on writing to the path as
// sent, not to its canonical form. Nothing here logs.
#include "common/expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::render {

// The nearest ancestor of `path` (the path itself is not considered) whose
// metadata can be read, links followed, returned as written (not
// canonical); or "Output path has no existing parent: {}".
common::Expected<std::filesystem::path, std::string> nearest_existing_parent(const std::filesystem::path& path);

// Answers nothing when `output_path` may be written, else the refusal text
// of the first failing check. May create the missing folders of the path
// (inside a root only); they stay when a later check fails. An existing
// regular file is accepted (the render replaces it); an existing entry that
// is a symbolic link is refused, so the render never writes through one.
std::optional<std::string> prepare_output_path(const std::string& output_path,
                                               const std::vector<std::filesystem::path>& roots);

}  // namespace sorvane::render
