/*
 * Cuts a path into names by its text alone, so links and missing files play no part. The public
 * functions take their answers from split, or from last_name, which calls it. The names are views
 * into the path's own text, so a Pieces must not outlive the path it was cut from.
 */
#include "video/path_pieces.h"

#include <string_view>
#include <vector>

#include "common/path_text.h"

namespace sorvane::video {
namespace {

struct Pieces {
  bool absolute = false;
  std::vector<std::string_view> names;
};

Pieces split(std::string_view text) {
  Pieces pieces;
  pieces.absolute = !text.empty() && text.front() == '/';
  std::size_t start = 0;
  // The start may equal the size, as after the last "/" of "/a/": that round yields an empty name,
  // which is dropped, and moves start past the end.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view name = text.substr(start, end - start);
    // "." says nothing, except as the first piece of a relative path.
    const bool leading_dot = name == "." && start == 0;
    if (!name.empty() && (name != "." || leading_dot)) pieces.names.push_back(name);
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::optional<std::filesystem::path> lexical_parent(const std::filesystem::path& path) {
  const Pieces pieces = split(path.native());
  if (pieces.names.empty()) return std::nullopt;
  std::string parent = pieces.absolute ? "/" : "";
  // The separator is added only between names: "/a/b" gives "/" and then "a", never "//a".
  for (std::size_t i = 0; i + 1 < pieces.names.size(); ++i) {
    if (i > 0) parent += '/';
    parent += pieces.names[i];
  }
  return std::filesystem::path(parent);
}

std::optional<std::string> last_name(const std::filesystem::path& path) {
  const Pieces pieces = split(path.native());
  if (pieces.names.empty()) return std::nullopt;
  const std::string_view last = pieces.names.back();
  if (last == ".." || last == ".") return std::nullopt;
  return std::string(last);
}

std::string last_name_text(const std::filesystem::path& path) {
  const std::optional<std::string> name = last_name(path);
  return name ? common::utf8_lossy(*name) : std::string();
}

bool lies_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  const Pieces inner = split(path.native());
  const Pieces outer = split(root.native());
  // The size check keeps inner.names[i] in range below. A ".." counts as a plain name, so
  // "/a/../b" lies within "/a" unless resolved beforehand.
  if (inner.absolute != outer.absolute || outer.names.size() > inner.names.size()) return false;
  for (std::size_t i = 0; i < outer.names.size(); ++i) {
    if (outer.names[i] != inner.names[i]) return false;
  }
  return true;
}

}  // namespace sorvane::video
