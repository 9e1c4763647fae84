#pragma once
// How the card-ingest code reads a path's pieces without touching the file
// system. Repeated separators and "." pieces are ignored (a leading "." of a
// relative path is kept), so "/a//b/" and "/a/./b" read as "/a/b".
#include <filesystem>
#include <optional>
#include <string>

namespace sorvane::video {

// The path without its last piece: "/a/b" -> "/a", "/a" -> "/", "a" -> ""
// (the empty path). None for the empty path and for the root alone.
std::optional<std::filesystem::path> lexical_parent(const std::filesystem::path& path);

// The last piece as raw bytes; none for the empty path, the root alone, and a
// path ending in ".." or made of "." alone.
std::optional<std::string> last_name(const std::filesystem::path& path);

// The last piece as text (invalid UTF-8 replaced by U+FFFD), empty when there
// is none.
std::string last_name_text(const std::filesystem::path& path);

// True when `root`'s pieces are a leading run of `path`'s pieces (and both are
// absolute or both relative): /home/op contains /home/op and /home/op/x, not
// /home/op2.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& root);

}  // namespace sorvane::video
