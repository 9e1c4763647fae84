/*
 * Decides whether a requested path may be served by reducing it to its canonical form and
 * comparing that with the granted files, then with each root. Grants are stored in canonical form
 * too, so both sides compare alike.
 */
#include "asset_scope.h"

#include <stdexcept>
#include <system_error>

namespace sorvane::host {
namespace fs = std::filesystem;

bool path_is_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator yields an empty last component; it adds nothing.
    if (r->empty() && std::next(r) == root.end()) return true;
    // For path /a and root /a/b the path runs out first, so it is not within.
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

AssetScope::AssetScope(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

void AssetScope::allow_file(const fs::path& file) {
  std::error_code ec;
  fs::path canonical = fs::canonical(file, ec);
  if (ec) {
    throw std::runtime_error("cannot resolve " + file.string() + ": " + ec.message());
  }
  std::lock_guard lock(granted_mutex_);
  granted_.insert(std::move(canonical));
}

std::optional<fs::path> AssetScope::resolve(const std::string& requested) const {
  // System calls end a name at a NUL, so the file opened could differ from the text given.
  if (requested.empty() || requested.find('\0') != std::string::npos) return std::nullopt;
  const fs::path path(requested);
  if (!path.is_absolute()) return std::nullopt;

  std::error_code ec;
  // Resolves links and "..", and fails for a missing file.
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;

  {
    // Guards only the grants; roots_ does not change after construction.
    std::lock_guard lock(granted_mutex_);
    if (granted_.count(canonical) != 0) return canonical;
  }
  for (const fs::path& root : roots_) {
    fs::path canonical_root = fs::canonical(root, ec);
    if (ec) continue;  // a root that does not exist admits nothing
    if (path_is_within(canonical, canonical_root)) return canonical;
  }
  return std::nullopt;
}

}  // namespace sorvane::host
