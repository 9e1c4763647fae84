/*
 * Wraps stat and lstat so that any failure becomes an empty result, with the NUL test run before
 * the path is passed as a C string.
 */
#include "render/file_status.h"

namespace sorvane::render {

bool holds_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::filesystem::path::string_type::npos;
}

std::optional<struct stat> read_status(const std::filesystem::path& path) {
  struct stat entry {};
  if (holds_nul(path) || ::stat(path.c_str(), &entry) != 0) return std::nullopt;
  return entry;
}

// A link whose target is gone still has a status here, but none from read_status().
std::optional<struct stat> read_link_status(const std::filesystem::path& path) {
  struct stat entry {};
  if (holds_nul(path) || ::lstat(path.c_str(), &entry) != 0) return std::nullopt;
  return entry;
}

}  // namespace sorvane::render
