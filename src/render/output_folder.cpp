/*
 * Walks an output path down from its nearest existing ancestor and makes the folders that are
 * missing, one per step. The walk keeps `current`, a canonical folder, and resolves it again after
 * each named component, so the containment test before a mkdir looks at the real place and not at
 * the spelling. The first failing step ends the walk with a refusal text; folders made by earlier
 * steps stay.
 */
#include "render/output_folder.h"

#include "common/path_text.h"
#include "render/file_status.h"
#include "render/path_containment.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

std::string creation_failure(const fs::path& parent, const std::error_code& cause) {
  return fmt::format("Failed to create output directory {}: {}", common::path_to_text(parent), cause.message());
}

// The components of `path` after those it shares with its ancestor `prefix`,
// empty and "." components left out.
std::vector<fs::path> components_below(const fs::path& path, const fs::path& prefix) {
  // The prefix is skipped by count, not by comparing names: for /data/out/a/b below /data/out,
  // `part` steps past "/", "data" and "out" and leaves a and b. So `prefix` must really be a
  // leading part of `path`.
  auto part = path.begin();
  for (const auto& prefix_part : prefix) {
    if (prefix_part.empty() || part == path.end()) continue;
    ++part;
  }
  std::vector<fs::path> below;
  for (; part != path.end(); ++part) {
    if (!part->empty() && *part != ".") below.push_back(*part);
  }
  return below;
}

}  // namespace

std::optional<std::string> create_output_folder(const fs::path& parent, const fs::path& existing_ancestor,
                                                const fs::path& canonical_ancestor,
                                                const std::vector<fs::path>& canonical_roots) {
  fs::path current = canonical_ancestor;
  std::error_code error;
  for (const fs::path& part : components_below(parent, existing_ancestor)) {
    if (part == "..") {
      // `current` is canonical, so its lexical parent is the real one.
      current = current.parent_path();
      continue;
    }
    if (holds_nul(part)) return creation_failure(parent, std::make_error_code(std::errc::invalid_argument));
    fs::path next = current / part;
    if (!read_link_status(next)) {
      if (!lies_inside_any(current, canonical_roots)) {
        return fmt::format("Output directory resolves outside allowed directories: {}",
                           common::path_to_text(parent));
      }
      // EEXIST means the entry appeared after the status read; the canonical call below then
      // decides whether it can be used.
      if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST) {
        return creation_failure(parent, std::error_code(errno, std::generic_category()));
      }
    }
    current = fs::canonical(next, error);
    if (error) return creation_failure(parent, error);
  }
  // canonical also succeeds on a regular file, so a path that ends at one is caught here.
  if (!fs::is_directory(current, error)) {
    return creation_failure(parent, std::make_error_code(std::errc::not_a_directory));
  }
  return std::nullopt;
}

}  // namespace sorvane::render
