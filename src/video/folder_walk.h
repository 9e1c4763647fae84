#pragma once
// Walking a folder tree by folder handles: each folder is opened relative to
// its parent's open handle and never through a link, so neither the depth nor
// the length of the paths sets a limit (a card may hold paths longer than the
// system will take whole). A folder that cannot be listed, or an entry that
// cannot be looked at, is named with its cause rather than taken for empty:
// a caller that must have seen everything (the card's copy, the format
// guard) fails on it; a listing for the page may log it and go on.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::video {

// A regular file the walk met, valid during the visit only.
struct WalkedFile {
  int folder_fd;                      // its folder, open
  std::string_view name;              // its name in that folder
  const std::filesystem::path& path;  // the root joined with the names down to it
  const struct stat& facts;           // of the entry itself (a link is never followed)
};

// A folder the walk could not open or list, or an entry it could not look at.
struct WalkFailure {
  std::filesystem::path path;
  int error = 0;  // errno

  bool operator==(const WalkFailure&) const = default;
};

struct WalkScope {
  bool recursive = true;  // false: only the root's own entries
  // Names at the root's top that are neither listed nor entered.
  std::function<bool(std::string_view name)> skip_at_top;
};

using WalkVisitor = std::function<void(const WalkedFile&)>;

// Calls `visit` for each regular file below the folder open as `root_fd`,
// which `root` names, in the file system's order. Links are neither followed
// nor listed; other kinds of entries (devices, pipes) are left out, and so is
// an entry that vanished between the listing and the look at it. Goes on
// past a failure; answers every failure, in the order met.
std::vector<WalkFailure> walk_folder(int root_fd, const std::filesystem::path& root, const WalkScope& scope,
                                     const WalkVisitor& visit);

// The same from the root's path, which is followed when it is a link; a root
// that cannot be opened as a folder is the only failure.
std::vector<WalkFailure> walk_folder(const std::filesystem::path& root, const WalkScope& scope,
                                     const WalkVisitor& visit);

// "{path} ({cause})" for the first `named` failures, joined with ", ", then
// " and {n} more" for the rest.
std::string walk_failures_text(const std::vector<WalkFailure>& failures, std::size_t named = 10);

}  // namespace sorvane::video
