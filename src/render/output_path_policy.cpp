/*
 * Decides whether a render may write to a given path, moving from the text of the path to the
 * disk. The spelling is checked first, then the roots, the nearest existing ancestor and an entry
 * already at the path. Only after these may folders be created, and the finished parent is
 * resolved and tested once more. Containment is judged on canonical paths, since a link on the way
 * can lead elsewhere. The first refusal ends the sequence.
 */
#include "render/output_path_policy.h"

#include "common/path_text.h"
#include "common/white_space.h"
#include "render/file_status.h"
#include "render/output_folder.h"
#include "render/path_containment.h"

#include <fmt/format.h>

#include <system_error>

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

// An entry already at the output path: no link, resolving inside a root, a
// regular file.
std::optional<std::string> check_existing_output(const std::string& output_path, const struct stat& entry,
                                                 const std::vector<fs::path>& roots) {
  // canonical below follows links, so a link has to be caught before it, from the entry's own
  // status.
  if (S_ISLNK(entry.st_mode)) return fmt::format("Output path must not be a symbolic link: {}", output_path);
  std::error_code error;
  const fs::path resolved = fs::canonical(output_path, error);
  if (error) return fmt::format("Failed to resolve existing output {}: {}", output_path, error.message());
  if (!lies_inside_any(resolved, roots)) {
    return fmt::format("Existing output resolves outside allowed directories: {}", output_path);
  }
  if (!fs::is_regular_file(resolved, error)) return fmt::format("Output path is not a file: {}", output_path);
  return std::nullopt;
}

}  // namespace

common::Expected<fs::path, std::string> nearest_existing_parent(const fs::path& path) {
  fs::path current = path;
  // Climbs before it tests, so `path` itself is skipped. With only /r present, /r/x/y.mp4 tries
  // /r/x and then answers /r. The loop ends where parent_path has no more to give: "/" is its own
  // parent, and the parent of a relative "a" is empty.
  for (fs::path up = current.parent_path(); !up.empty() && up != current; up = current.parent_path()) {
    current = up;
    if (read_status(current)) return current;
  }
  return common::unexpected(fmt::format("Output path has no existing parent: {}", common::path_to_text(path)));
}

std::optional<std::string> prepare_output_path(const std::string& output_path, const std::vector<fs::path>& roots) {
  if (common::is_blank(output_path)) return "Output path is empty";
  const fs::path path(output_path);
  if (!path.is_absolute()) return "Output path must be absolute";
  // A name that starts with a dot and has no other dot (".mp4") has no extension.
  if (path.extension() != ".mp4") return "Output path must end in .mp4";
  const fs::path parent = path.parent_path();
  if (parent.empty() || parent == path) return fmt::format("Output path has no parent directory: {}", output_path);

  const std::vector<fs::path> allowed = canonical_roots(roots);
  if (allowed.empty()) return "No valid output roots are available";

  auto ancestor = nearest_existing_parent(path);
  if (!ancestor) return std::move(ancestor).error();
  const std::string ancestor_text = common::path_to_text(*ancestor);
  std::error_code error;
  // Both forms of the ancestor are needed later: the one as written tells create_output_folder
  // which components remain, the canonical one is where its walk starts.
  const fs::path canonical_ancestor = fs::canonical(*ancestor, error);
  if (error) return fmt::format("Failed to resolve output parent {}: {}", ancestor_text, error.message());
  if (!lies_inside_any(canonical_ancestor, allowed)) {
    return fmt::format("Output path is outside allowed directories: {}", output_path);
  }

  if (const auto entry = read_link_status(path)) {
    if (auto refusal = check_existing_output(output_path, *entry, allowed)) return refusal;
  }

  if (auto refusal = create_output_folder(parent, *ancestor, canonical_ancestor, allowed)) return refusal;
  const std::string parent_text = common::path_to_text(parent);
  // create_output_folder does not return the folder it reached, and the render writes through the
  // path as sent, so `parent` is resolved afresh here instead of relying on the walk.
  if (!fs::is_directory(parent, error)) return fmt::format("Output parent is not a directory: {}", parent_text);
  const fs::path canonical_parent = fs::canonical(parent, error);
  if (error) return fmt::format("Failed to resolve output directory {}: {}", parent_text, error.message());
  if (!lies_inside_any(canonical_parent, allowed)) {
    return fmt::format("Output directory resolves outside allowed directories: {}", parent_text);
  }
  return std::nullopt;
}

}  // namespace sorvane::render
