#pragma once
// Creating the missing folders of a render's output path without ever
// creating one outside the allowed roots.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::render {

// Creates the folders of `parent` that are missing below `existing_ancestor`
// (its nearest existing ancestor, whose canonical form is
// `canonical_ancestor`), one at a time with default permissions. Each step
// is taken from the canonical folder reached so far, so a `..` or a link met
// on the way is followed as the kernel would follow it, and a folder is only
// created inside a folder that lies in `canonical_roots`. Answers nothing
// once `parent` exists as a folder, or the refusal text:
// "Failed to create output directory {}: {}" (with the parent and the cause),
// or "Output directory resolves outside allowed directories: {}".
std::optional<std::string> create_output_folder(const std::filesystem::path& parent,
                                                const std::filesystem::path& existing_ancestor,
                                                const std::filesystem::path& canonical_ancestor,
                                                const std::vector<std::filesystem::path>& canonical_roots);

}  // namespace sorvane::render
