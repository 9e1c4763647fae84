#pragma once
// Which local files the page may load through its asset URLs: everything
// below a few static roots, plus single files granted while the app runs.
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvane::host {

class AssetScope {
 public:
  // `roots` are taken as given; each is canonicalised when a request is
  // checked, so a root created after start-up (the data folder) still counts.
  explicit AssetScope(std::vector<std::filesystem::path> roots);

  // Admits this one existing file for the rest of the run. Throws
  // std::runtime_error naming the cause when the file cannot be resolved.
  void allow_file(const std::filesystem::path& file);

  // The canonical form of `requested` when it names an existing file inside
  // a root or a granted file; nothing otherwise (missing, relative, outside,
  // or a link that leads out of every root).
  std::optional<std::filesystem::path> resolve(const std::string& requested) const;

 private:
  std::vector<std::filesystem::path> roots_;
  mutable std::mutex granted_mutex_;
  std::set<std::filesystem::path> granted_;  // canonical paths
};

// True when `path`'s components begin with all of `root`'s components
// (/a/b lies inside /a, /ab does not).
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace sorvane::host
