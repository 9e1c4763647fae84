#include "video/copy_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <string>

#include "common/log.h"
#include "common/path_text.h"
#include "video/copy_name.h"
#include "video/folder_walk.h"
#include "video/unique_fd.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

// Removes the entry `name` of `folder` when no one holds its lock and it is
// still the file that was locked.
bool remove_when_abandoned(int folder, const std::string& name) {
  const UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {}, named {};
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != opened.st_ino ||
      named.st_dev != opened.st_dev) {
    return false;
  }
  return ::unlinkat(folder, name.c_str(), 0) == 0;
}

}  // namespace

std::vector<fs::path> remove_abandoned_temporaries(const fs::path& folder, bool recursive, std::string_view written,
                                                   std::string_view writer) {
  std::vector<fs::path> removed;
  // Removed during the walk, by the folder's handle: a copy of a card file
  // may lie deeper than a path the system takes whole.
  walk_folder(folder, WalkScope{recursive, {}}, [&](const WalkedFile& file) {
    if (!is_temporary_copy_name(file.name) || !remove_when_abandoned(file.folder_fd, std::string(file.name))) return;
    log::logger(log::kVideo)
        ->warn("Removed {}, a half-written {} left by a {} that was interrupted", common::path_to_text(file.path),
               written, writer);
    removed.push_back(file.path);
  });
  return removed;
}

std::vector<fs::path> remove_abandoned_copies(const fs::path& folder, bool recursive) {
  return remove_abandoned_temporaries(folder, recursive, "copy", "copy");
}

}  // namespace sorvane::video
