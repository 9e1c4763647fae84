#include "link_confinement.h"

#include "common/path_text.h"

#include <sys/stat.h>

#include <deque>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

bool is_link(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

fs::path joined(const fs::path& root, const std::vector<fs::path>& parts) {
  fs::path path = root;
  for (const fs::path& part : parts) path /= part;
  return path;
}

// Resolves the link at `link` (relative to `root`) the way the kernel
// would, one component at a time, and says whether it ends inside `root`.
// A missing component is taken as it is written: the kernel would fail
// there, so it cannot lead anywhere.
bool resolves_inside(const fs::path& root, const fs::path& link) {
  // The folders that hold the link were reached without following links.
  const fs::path folder = link.parent_path();
  std::vector<fs::path> resolved(folder.begin(), folder.end());
  std::deque<fs::path> pending{link.filename()};
  int hops = 0;
  while (!pending.empty()) {
    const fs::path part = pending.front();
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (resolved.empty()) return false;
      resolved.pop_back();
      continue;
    }
    const fs::path here = joined(root, resolved) / part;
    if (!is_link(here)) {
      resolved.push_back(part);
      continue;
    }
    if (++hops > kMaxLinkHops) return false;
    std::error_code error;
    const fs::path target = fs::read_symlink(here, error);
    if (error || target.is_absolute()) return false;
    // The target is read from the folder that holds the link.
    pending.insert(pending.begin(), target.begin(), target.end());
  }
  return true;
}

}  // namespace

std::optional<fs::path> first_escaping_link(const fs::path& root) {
  std::error_code error;
  fs::recursive_directory_iterator entries(root, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    const bool link_entry = entries->is_symlink(error);
    if (error) break;
    if (!link_entry) continue;
    const fs::path link = entries->path().lexically_relative(root);
    if (!resolves_inside(root, link)) return link;
  }
  if (error) {
    throw std::runtime_error(
        fmt::format("Cannot read the links in {}: {}", common::path_to_text(root), error.message()));
  }
  return std::nullopt;
}

}  // namespace sorvane::host
