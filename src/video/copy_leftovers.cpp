#include "video/copy_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <system_error>

#include "common/log.h"
#include "common/path_text.h"
#include "video/copy_name.h"
#include "video/unique_fd.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

// Removes `file` when no one holds its lock and it is still the file that
// was locked.
bool remove_when_abandoned(const fs::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {}, named {};
  if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (::lstat(file.c_str(), &named) != 0 || named.st_ino != opened.st_ino || named.st_dev != opened.st_dev) {
    return false;
  }
  return ::unlink(file.c_str()) == 0;
}

}  // namespace

std::vector<fs::path> remove_abandoned_copies(const fs::path& folder, bool recursive) {
  std::vector<fs::path> candidates;
  std::error_code error;
  fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && entries != end; entries.increment(error)) {
    if (!recursive) entries.disable_recursion_pending();
    std::error_code entry_error;
    if (entries->is_regular_file(entry_error) && !entries->is_symlink(entry_error) &&
        is_temporary_copy_name(entries->path().filename().native())) {
      candidates.push_back(entries->path());
    }
  }
  std::vector<fs::path> removed;
  for (const fs::path& file : candidates) {
    if (!remove_when_abandoned(file)) continue;
    log::logger(log::kVideo)
        ->warn("Removed {}, a half-written copy left by a copy that was interrupted", common::path_to_text(file));
    removed.push_back(file);
  }
  return removed;
}

}  // namespace sorvane::video
