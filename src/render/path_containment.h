#pragma once
// Whether a canonical path lies inside one of a few canonical folders,
// compared component by component: with the root /home/op, /home/op/x lies
// inside and /home/op2/x does not; the root itself counts as inside.
#include <filesystem>
#include <vector>

namespace sorvane::render {

// The canonical forms (links resolved, absolute) of the roots that can be
// canonicalised; a root that does not exist is dropped.
std::vector<std::filesystem::path> canonical_roots(const std::vector<std::filesystem::path>& roots);

bool lies_inside(const std::filesystem::path& canonical_path, const std::filesystem::path& canonical_root);
bool lies_inside_any(const std::filesystem::path& canonical_path,
                     const std::vector<std::filesystem::path>& canonical_roots);

}  // namespace sorvane::render
