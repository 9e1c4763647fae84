#include "video/path_policy.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "common/log.h"
#include "common/path_text.h"
#include "common/utf8_text.h"
#include "platform/folders.h"
#include "platform/private_temp_dir.h"
#include "video/path_pieces.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

bool exists_following_links(const fs::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0;
}

bool is_link(const fs::path& path) {
  struct stat facts {};
  return ::lstat(path.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode);
}

// A root is compared in its canonical form when it has one, else as built.
fs::path comparable_root(const fs::path& root) {
  if (!exists_following_links(root)) return root;
  std::error_code error;
  fs::path canonical = fs::canonical(root, error);
  return error ? root : canonical;
}

bool is_file_system_top(const fs::path& path) {
  return path.is_absolute() && !lexical_parent(path).has_value();
}

// `path` could not be reached (`cause`): it names a file about to be created.
common::Expected<fs::path, std::string> resolve_new_file(const fs::path& path,
                                                         const std::error_code& cause) {
  const std::optional<fs::path> parent = lexical_parent(path);
  if (!parent) return common::unexpected(std::string("Invalid path: no parent directory"));
  // Only the last piece may be missing.
  if (!exists_following_links(*parent)) {
    return common::unexpected(std::string("Parent directory does not exist"));
  }
  std::error_code error;
  const fs::path canonical_parent = fs::canonical(*parent, error);
  if (error) return common::unexpected("Invalid parent path: " + error.message());
  const std::optional<std::string> name = last_name(path);
  if (!name) return common::unexpected(std::string("Invalid path: no filename"));
  // The name itself is not resolved: a new file keeps the name it was given.
  fs::path candidate = canonical_parent / *name;
  // Unless a link already holds that name (its target missing, or reached
  // through a trailing "/"): a write there would follow the link wherever it
  // points, also out of every root.
  if (is_link(candidate)) return common::unexpected("Invalid path: " + cause.message());
  return candidate;
}

}  // namespace

bool admits_whole_system(const fs::path& root) { return is_file_system_top(comparable_root(root)); }

std::vector<fs::path> safe_media_dirs(const std::optional<fs::path>& app_data_dir) {
  std::vector<fs::path> roots;
  const auto add = [&](const fs::path& root) {
    if (!admits_whole_system(root)) {
      roots.push_back(root);
      return;
    }
    log::logger(log::kVideo)->warn("{} left out of the allowed roots: it admits the whole system",
                                   common::path_to_text(root));
  };
  if (app_data_dir) add(*app_data_dir);
  for (const fs::path& media_root : platform::removable_media_roots()) add(media_root);
  if (const auto home = platform::home_dir(); home && common::is_valid_utf8(home->native())) add(*home);
  try {
    add(platform::private_temp_dir());
  } catch (const std::exception& failure) {
    log::logger(log::kVideo)->warn("Temporary folder left out of the allowed roots: {}",
                                   failure.what());
  }
  return roots;
}

std::optional<fs::path> containing_root(const fs::path& resolved, const std::vector<fs::path>& roots) {
  for (const fs::path& root : roots) {
    const fs::path comparable = comparable_root(root);
    // A root that is the file system's top would admit every path.
    if (is_file_system_top(comparable)) continue;
    if (lies_within(resolved, comparable)) return comparable;
  }
  return std::nullopt;
}

common::Expected<fs::path, std::string> validate_path(std::string_view path_text,
                                                      const std::vector<fs::path>& roots) {
  // The system calls would stop reading at the NUL and check another path.
  if (path_text.find('\0') != std::string_view::npos) {
    return common::unexpected(std::string("Invalid path: path contains a NUL byte"));
  }
  const fs::path path{std::string(path_text)};
  fs::path candidate;
  struct stat facts {};
  if (::stat(path.c_str(), &facts) == 0) {
    std::error_code error;
    candidate = fs::canonical(path, error);
    if (error) return common::unexpected("Invalid path: " + error.message());
  } else {
    auto resolved = resolve_new_file(path, std::error_code(errno, std::generic_category()));
    if (!resolved) return resolved;
    candidate = std::move(*resolved);
  }
  if (containing_root(candidate, roots)) return candidate;
  return common::unexpected(std::string(kOutsideRootsText));
}

common::Expected<fs::path, std::string> confine_to_allowed_roots(std::string_view path) {
  return validate_path(path, safe_media_dirs(platform::app_data_dir()));
}

std::vector<fs::path> input_roots(const shell::AppHandle& app) {
  std::vector<fs::path> roots = safe_media_dirs(platform::app_data_dir());
  for (fs::path& picked : app.picked_paths()) roots.push_back(std::move(picked));
  return roots;
}

std::optional<fs::path> resolved_as_far_as_exists(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  fs::path missing;
  for (fs::path at = path.lexically_normal(); at.has_relative_path(); at = at.parent_path()) {
    if (exists_following_links(at)) {
      std::error_code error;
      const fs::path canonical = fs::canonical(at, error);
      if (error) return std::nullopt;
      return (canonical / missing).lexically_normal();
    }
    missing = missing.empty() ? at.filename() : at.filename() / missing;
  }
  return std::nullopt;
}

common::Expected<fs::path, std::string> confine_input_path(std::string_view path, const shell::AppHandle& app) {
  return validate_path(path, input_roots(app));
}

std::optional<std::string> read_path_refusal(std::string_view path, const std::vector<fs::path>& roots) {
  auto confined = validate_path(path, roots);
  if (confined) return std::nullopt;
  if (path.find('\0') != std::string_view::npos) return confined.error();
  if (confined.error() != kOutsideRootsText) {
    // Not resolvable as a file to make: a path inside may still be looked
    // at (it is missing); one outside gets the same answer as any other.
    const auto where = resolved_as_far_as_exists(fs::path(std::string(path)));
    if (where && containing_root(*where, roots)) return std::nullopt;
  }
  return fmt::format("{}: {}", kOutsideRootsText, common::utf8_lossy(path));
}

std::optional<std::string> input_path_refusal(std::string_view path, const shell::AppHandle& app) {
  return read_path_refusal(path, input_roots(app));
}

}  // namespace sorvane::video
