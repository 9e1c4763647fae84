/*
 * Opens a path that fits with one plain call, and splits a longer one into a head opened by name
 * and pieces opened one below the other. A single folder handle is held between steps, and errno
 * is saved before a handle is closed so that the caller sees the error of the open that failed.
 */
#include "video/long_path.h"

#include <fcntl.h>
#include <limits.h>

#include <cerrno>
#include <string>
#include <vector>

namespace sorvane::video {

namespace fs = std::filesystem;

UniqueFd open_any_length(const fs::path& path, int flags) {
  if (path.native().size() < PATH_MAX) return UniqueFd(::open(path.c_str(), flags | O_CLOEXEC));
  fs::path head;
  std::vector<std::string> rest;
  for (const fs::path& piece : path) {
    if (piece.empty()) continue;
    // Once one piece has gone to `rest`, all later ones follow, even a short one that would still
    // fit the head; otherwise the path's order would be lost.
    if (rest.empty() && (head / piece).native().size() < PATH_MAX) {
      head /= piece;
    } else {
      rest.push_back(piece.native());
    }
  }
  if (head.empty() || rest.empty()) {
    errno = ENAMETOOLONG;
    return UniqueFd();
  }
  UniqueFd folder(::open(head.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return UniqueFd();
  for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
    // Climbing back would make the part read by name say nothing of where it ends.
    const int next = rest[i] == ".." ? (errno = EINVAL, -1)
                                     : ::openat(folder.get(), rest[i].c_str(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    folder = UniqueFd(next);
    if (!folder) {
      errno = error;
      return UniqueFd();
    }
  }
  UniqueFd file(::openat(folder.get(), rest.back().c_str(), flags | O_CLOEXEC));
  const int error = errno;
  folder.reset();
  errno = error;
  return file;
}

}  // namespace sorvane::video
