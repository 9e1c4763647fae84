/*
 * Creates a locked temporary file beside the output, lets the caller write through its descriptor,
 * and renames it into place on commit. Before creating one, it sweeps the folder for siblings of
 * the same output whose lock can be taken. The lock ties these together: it is held through a
 * second descriptor until the rename or removal is done, so another export's sweep passes over a
 * file still in use.
 */
#include "output_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace sorvane::engine {
namespace {

constexpr int kCreateAttempts = 16;

std::string errno_text(int error) { return std::strerror(error); }

constexpr size_t kTagDigits = 8;
constexpr const char* kTempSuffix = ".partial";

struct OutputName {
  std::string folder;  // with its trailing "/", or empty for the current folder
  std::string name;
};

OutputName split_output_path(const std::string& output_path) {
  const auto slash = output_path.rfind('/');
  // "/out/clip.mp4" splits into "/out/" and "clip.mp4", so the folder can be put straight in front
  // of the temporary name.
  if (slash == std::string::npos) return {std::string(), output_path};
  return {output_path.substr(0, slash + 1), output_path.substr(slash + 1)};
}

// ".{name}.{8 hex digits}.partial"
std::string temp_sibling_name(const OutputName& output, unsigned suffix) {
  char tag[16];
  // Zero padding keeps the tag at exactly kTagDigits characters, which is_temp_sibling_of relies
  // on: 0x1a2b for clip.mp4 gives ".clip.mp4.00001a2b.partial".
  std::snprintf(tag, sizeof tag, "%08x", suffix);
  return "." + output.name + "." + tag + kTempSuffix;
}

bool is_temp_sibling_of(const std::string& entry, const OutputName& output) {
  const std::string prefix = "." + output.name + ".";
  const std::string suffix = kTempSuffix;
  // Checked first so that the comparisons and the digit loop below stay within the name. For
  // clip.mp4 the length must be 10 + 8 + 8 = 26.
  if (entry.size() != prefix.size() + kTagDigits + suffix.size()) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  if (entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = prefix.size(); i < prefix.size() + kTagDigits; ++i)
    if (std::isxdigit(static_cast<unsigned char>(entry[i])) == 0) return false;
  return true;
}

// Temporary siblings of this output whose export is gone: a live export
// holds a lock on its own, so only those of a killed process can be locked.
void remove_abandoned_siblings(const OutputName& output) {
  const std::string folder_path = output.folder.empty() ? std::string(".") : output.folder;
  DIR* folder = ::opendir(folder_path.c_str());
  // The sweep is a best effort: a folder that cannot be listed does not stop the export.
  if (folder == nullptr) return;
  const int folder_fd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string entry_name = entry->d_name;
    if (!is_temp_sibling_of(entry_name, output)) continue;
    // O_NONBLOCK keeps a pipe that bears such a name from hanging the open, and O_NOFOLLOW refuses
    // a link.
    const int fd = ::openat(folder_fd, entry_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // The name is looked up again after the lock is taken, since it may have been renamed or
    // replaced after the open. Only if device and inode still match is it the locked file that
    // gets removed.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder_fd, entry_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
      ::unlinkat(folder_fd, entry_name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace

bool is_same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  // A path that cannot be examined, such as an output that does not exist yet, counts as
  // different.
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Status write_whole_file(const std::string& path, const void* data, size_t size) {
  auto target = OutputTarget::create(path);
  if (!target.is_ok()) return target.status();
  const char* bytes = static_cast<const char*>(data);
  // Advances past partial writes. An early return destroys the target, which removes the temporary
  // file and leaves the old output in place.
  while (size > 0) {
    const ssize_t written = ::write(target.value()->fd(), bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      return Status::failure("Cannot write " + target.value()->temp_path() + ": " + errno_text(errno));
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return target.value()->commit();
}

Result<std::unique_ptr<OutputTarget>> OutputTarget::create(const std::string& output_path) {
  if (output_path.empty() || output_path.back() == '/')
    return Status::failure("Cannot write the output \"" + output_path + "\": not a file path");
  struct stat info {};
  // stat follows links, so a link to a folder is refused too; a path that does not exist yet
  // passes.
  if (::stat(output_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return Status::failure("Cannot write the output " + output_path + ": it is a folder");

  const OutputName output = split_output_path(output_path);
  remove_abandoned_siblings(output);
  std::random_device random;
  int error = 0;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string temp_path = output.folder + temp_sibling_name(output, random());
    const int fd = ::open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      // Only a name collision is worth another random tag; other errors, such as a missing folder,
      // would just repeat.
      if (error != EEXIST) break;
      continue;
    }
    // A duplicate shares the open file and hence its flock lock, so the lock outlasts the close of
    // fd in commit.
    const int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved at once, because the cleanup calls below may overwrite errno.
      error = errno;
      if (lock_fd >= 0) ::close(lock_fd);
      ::close(fd);
      ::unlink(temp_path.c_str());
      break;
    }
    return std::unique_ptr<OutputTarget>(new OutputTarget(output_path, std::move(temp_path), fd, lock_fd));
  }
  return Status::failure("Cannot create a file next to " + output_path + ": " + errno_text(error));
}

OutputTarget::~OutputTarget() {
  if (fd_ >= 0) ::close(fd_);
  // Unlinked while the lock is still held, so no sweep can claim the file first. After a commit
  // the name no longer belongs to this object and is left alone.
  if (!committed_) ::unlink(temp_path_.c_str());
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

Status OutputTarget::commit() {
  // Closed before the rename because a delayed write error may be reported only here; the old
  // output then stays untouched.
  const int closed = ::close(fd_);
  const int close_error = errno;
  // Cleared even if close failed, so the destructor does not close a number that may already be in
  // use elsewhere.
  fd_ = -1;
  if (closed != 0)
    return Status::failure("Cannot finish writing " + temp_path_ + ": " + errno_text(close_error));
  if (::rename(temp_path_.c_str(), output_path_.c_str()) != 0)
    return Status::failure("Cannot move the finished file to " + output_path_ + ": " + errno_text(errno));
  committed_ = true;
  return Status::ok();
}

}  // namespace sorvane::engine
