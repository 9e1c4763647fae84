/*
 * Answers whether a resolved path sits at or below one of several resolved roots. canonical_roots
 * prepares the roots and lies_inside_any tries them in turn. Both sides must be canonical, because
 * components are compared as text and a link would go unnoticed.
 */
#include "render/path_containment.h"

#include <algorithm>
#include <system_error>

namespace sorvane::render {

std::vector<std::filesystem::path> canonical_roots(const std::vector<std::filesystem::path>& roots) {
  std::vector<std::filesystem::path> canonical;
  for (const auto& root : roots) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(root, error);
    if (!error) canonical.push_back(std::move(resolved));
  }
  return canonical;
}

bool lies_inside(const std::filesystem::path& canonical_path, const std::filesystem::path& canonical_root) {
  auto path_part = canonical_path.begin();
  for (const auto& root_part : canonical_root) {
    // A trailing separator shows up as an empty last component.
    if (root_part.empty()) continue;
    // A path that runs out before the root does is outside: /home is not inside /home/op.
    if (path_part == canonical_path.end() || *path_part != root_part) return false;
    ++path_part;
  }
  return true;
}

bool lies_inside_any(const std::filesystem::path& canonical_path,
                     const std::vector<std::filesystem::path>& canonical_roots) {
  // With no roots the answer is false.
  return std::any_of(canonical_roots.begin(), canonical_roots.end(),
                     [&](const auto& root) { return lies_inside(canonical_path, root); });
}

}  // namespace sorvane::render
