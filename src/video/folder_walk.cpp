/*
 * Walks a folder tree depth first, using a stack of open folders instead of recursion. Listing a
 * folder hands its regular files to the visitor at once and stores its subfolder names; the loop
 * then takes one name, opens it relative to its parent's handle and lists it in turn. Failures
 * from opening, listing and looking at entries gather in one list, which is returned when the
 * stack is empty.
 */
#include "video/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "common/path_text.h"
#include "video/unique_fd.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One open folder of the walk and the folders below it still to enter. Only
// the folders on the way down are open: one handle per level.
struct Level {
  UniqueFd fd;
  fs::path path;
  std::vector<std::string> subfolders;
};

class Walk {
 public:
  Walk(const WalkScope& scope, const WalkVisitor& visit) : scope_(scope), visit_(visit) {}

  std::vector<WalkFailure> run(int root_fd, const fs::path& root) {
    // A duplicate, so that closing the top level leaves the caller's handle open.
    UniqueFd top(::fcntl(root_fd, F_DUPFD_CLOEXEC, 0));
    if (!top) return {WalkFailure{root, errno}};
    std::vector<Level> levels;
    levels.push_back(Level{std::move(top), root, {}});
    list(levels.back(), true);
    while (!levels.empty()) {
      Level& level = levels.back();
      if (level.subfolders.empty()) {
        // Closes this folder's handle; its parent, if any, is on top again.
        levels.pop_back();
        continue;
      }
      // Taken from the back: with a, then b listed, b's whole subtree is walked before a's.
      const std::string name = std::move(level.subfolders.back());
      level.subfolders.pop_back();
      fs::path path = level.path / name;
      UniqueFd fd(::openat(level.fd.get(), name.c_str(), kFolderFlags));
      if (!fd) {
        // Gone since it was listed: nothing left to lose there.
        if (errno != ENOENT) failures_.push_back(WalkFailure{std::move(path), errno});
        continue;
      }
      // This may move the stack's storage, so `level` must not be used after it.
      levels.push_back(Level{std::move(fd), std::move(path), {}});
      list(levels.back(), false);
    }
    return std::move(failures_);
  }

 private:
  // Visits the folder's files and notes its folders.
  void list(Level& level, bool top) {
    // The listing takes a handle of its own: closing it must not close the level's.
    const int listed = ::fcntl(level.fd.get(), F_DUPFD_CLOEXEC, 0);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (folder == nullptr) {
      failures_.push_back(WalkFailure{level.path, errno});
      // Only after errno was recorded, since close may change it.
      if (listed >= 0) ::close(listed);
      return;
    }
    for (;;) {
      // readdir returns null both at the end and on an error; only errno tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(folder);
      if (entry == nullptr) {
        if (errno != 0) failures_.push_back(WalkFailure{level.path, errno});
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (top && scope_.skip_at_top && scope_.skip_at_top(name)) continue;
      struct stat facts {};
      // A link reports its own type here, so it matches neither branch below.
      if (::fstatat(level.fd.get(), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) failures_.push_back(WalkFailure{level.path / name, errno});
        continue;
      }
      if (S_ISREG(facts.st_mode)) {
        // Kept in a local because WalkedFile holds only a reference to it.
        const fs::path path = level.path / name;
        visit_(WalkedFile{level.fd.get(), name, path, facts});
      } else if (S_ISDIR(facts.st_mode) && scope_.recursive) {
        level.subfolders.emplace_back(name);
      }
    }
    ::closedir(folder);
  }

  // Borrowed, as is the visitor: both must outlive the walk.
  const WalkScope& scope_;
  const WalkVisitor& visit_;
  std::vector<WalkFailure> failures_;
};

}  // namespace

std::vector<WalkFailure> walk_folder(int root_fd, const fs::path& root, const WalkScope& scope,
                                     const WalkVisitor& visit) {
  return Walk(scope, visit).run(root_fd, root);
}

std::vector<WalkFailure> walk_folder(const fs::path& root, const WalkScope& scope, const WalkVisitor& visit) {
  const UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return {WalkFailure{root, errno}};
  return walk_folder(fd.get(), root, scope, visit);
}

// With 12 failures and `named` at 10, ten are spelled out and " and 2 more" follows; no failures
// give an empty text.
std::string walk_failures_text(const std::vector<WalkFailure>& failures, std::size_t named) {
  std::string text;
  for (std::size_t i = 0; i < failures.size() && i < named; ++i) {
    if (i > 0) text += ", ";
    text += common::path_to_text(failures[i].path) + " (" +
            std::error_code(failures[i].error, std::generic_category()).message() + ")";
  }
  if (failures.size() > named) text += " and " + std::to_string(failures.size() - named) + " more";
  return text;
}

}  // namespace sorvane::video
