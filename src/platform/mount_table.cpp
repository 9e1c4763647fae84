/*
 * Turns the kernel's mount listing into entries and picks out the removable volumes. Reading and
 * parsing are separate steps, so the parser works on plain text and can be given a table from
 * elsewhere. A line is cut into fields while it is still escaped and only then decoded, because a
 * decoded space would otherwise look like a field boundary. Selecting volumes takes the parsed
 * entries but ignores them when the environment names a folder to list instead.
 */
#include "platform/mount_table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/folders.h"

namespace sorvane::platform {
namespace {

namespace fs = std::filesystem;

// mountinfo writes space, tab, newline and backslash as \NNN (octal).
std::string decode_octal_escapes(std::string_view field) {
  std::string decoded;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto is_octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    // The bound leaves room for three digits after the backslash. A shorter or non-octal sequence
    // is not an escape and is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(i + 1) && is_octal(i + 2) &&
        is_octal(i + 3)) {
      // For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a space.
      decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                   (field[i + 3] - '0'));
      i += 3;
    } else {
      decoded += field[i];
    }
  }
  return decoded;
}

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (start < line.size()) {
    // The last field has no space after it, so npos is clamped to the line's length, and start
    // then moves past the end and stops the loop.
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// With the folder /media/ann, /media/ann/CARD passes and /media/ann/CARD/sub does not. The file
// name test rejects /media/ann/ with its trailing slash, whose parent path is also /media/ann.
bool is_direct_child(const fs::path& path, const fs::path& folder) {
  return path.has_parent_path() && path.parent_path() == folder && path.filename() != "";
}

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view mountinfo) {
  std::vector<MountEntry> mounts;
  std::size_t start = 0;
  while (start < mountinfo.size()) {
    const std::size_t end = std::min(mountinfo.find('\n', start), mountinfo.size());
    const std::vector<std::string_view> fields = split_fields(mountinfo.substr(start, end - start));
    start = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const auto separator = std::find(fields.begin(), fields.end(), "-");
    // The optional fields vary in number, so the type and source are found from the "-" and not by
    // a fixed index. Without optional fields the "-" has index 6, the smallest accepted, and at
    // least two fields must follow it.
    if (fields.size() < 5 || separator == fields.end() ||
        std::distance(fields.begin(), separator) < 6 || std::distance(separator, fields.end()) < 3) {
      continue;
    }
    mounts.push_back(MountEntry{fs::path(decode_octal_escapes(fields[4])),
                                decode_octal_escapes(*(separator + 1)),
                                decode_octal_escapes(*(separator + 2))});
  }
  return mounts;
}

std::vector<MountEntry> read_mount_table() {
  std::ifstream file("/proc/self/mountinfo");
  if (!file) return {};
  std::ostringstream text;
  // Files in /proc report a size of 0, so the text is streamed to its end instead of being read by
  // size.
  text << file.rdbuf();
  return parse_mount_table(text.str());
}

std::vector<fs::path> removable_volume_paths(const std::vector<MountEntry>& mounts) {
  std::vector<fs::path> volumes;
  const char* folder_root = std::getenv("SORVANE_VOLUMES_ROOT");
  if (folder_root != nullptr && *folder_root != '\0') {
    std::error_code error;
    fs::directory_iterator entries(folder_root, error);
    // The error_code forms keep a missing or unreadable folder from throwing: the result is then
    // empty, or holds what was listed before the failure.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
      volumes.push_back(entries->path());
    }
    return volumes;
  }
  const std::vector<fs::path> roots = removable_media_roots();
  for (const MountEntry& mount : mounts) {
    const bool under_a_root = std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) {
      return is_direct_child(mount.mount_point, root);
    });
    // Mounts stacked on one another share a mount point and fill several lines, so a path already
    // taken is skipped. The search keeps table order, which a set would lose.
    if (under_a_root && std::find(volumes.begin(), volumes.end(), mount.mount_point) == volumes.end()) {
      volumes.push_back(mount.mount_point);
    }
  }
  return volumes;
}

}  // namespace sorvane::platform
