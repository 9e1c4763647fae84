/*
 * Copies a file or a folder tree together with its metadata. The folder copy recurses into
 * folders, recreates symbolic links as links and hands other entries to the file copy, which
 * refuses what is not a regular file. The first failure ends the whole copy and travels up as a
 * FileError; what was copied until then stays in place. For a file the content comes first, then
 * permissions, extended attributes and times, applied through the open descriptor and not by path.
 */
#include "shell/folder_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/path_text.h"

namespace sorvane::shell {
namespace {

// Owns one descriptor and closes it when the scope ends. Copying is deleted because two owners
// would close the same number twice.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen.
  int close() {
    const int result = ::close(fd_);
    // Keeps the destructor from closing the number again, when it may already belong to another
    // file.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string errno_text(int error) { return std::strerror(error); }

// Copies the bytes by the kernel (copy_file_range), or by reading and
// writing where it cannot. Returns 0 or an errno value.
int copy_contents(int in, int out) {
  bool kernel_copy = true;
  char buffer[64 * 1024];
  while (true) {
    ssize_t copied;
    if (kernel_copy) {
      // Null offsets make the call use and advance the descriptors' own positions, so the read and
      // write fallback goes on where this stopped. One call moves at most 1 GiB; the loop repeats
      // until 0 marks the end.
      copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel_copy = false;
        continue;
      }
    } else {
      copied = ::read(in, buffer, sizeof buffer);
      // A write may take only part of the buffer: if 65536 bytes were read and 40000 taken, the
      // next write sends the remaining 25536.
      for (ssize_t written = 0; copied > 0 && written < copied;) {
        const ssize_t n = ::write(out, buffer + written, static_cast<std::size_t>(copied - written));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        written += n;
      }
    }
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0) return errno;
    if (copied == 0) return 0;
  }
}

// Returns 0 or an errno value.
int copy_extended_attributes(int in, int out) {
  const ssize_t list_size = ::flistxattr(in, nullptr, 0);
  // A file system without extended attributes has nothing to copy, which counts as success.
  if (list_size < 0) return errno == ENOTSUP ? 0 : errno;
  std::vector<char> names(static_cast<std::size_t>(list_size));
  const ssize_t listed = ::flistxattr(in, names.data(), names.size());
  if (listed < 0) return errno;
  // The list holds names that each end in a zero byte: for user.a and user.b it is 14 bytes long
  // and at goes 0, 7, 14.
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    const ssize_t value_size = ::fgetxattr(in, name, nullptr, 0);
    if (value_size < 0) return errno;
    std::vector<char> value(static_cast<std::size_t>(value_size));
    const ssize_t got = ::fgetxattr(in, name, value.data(), value.size());
    if (got < 0) return errno;
    // An attribute that the destination does not support or the process may not set is left out
    // without failing the copy.
    if (::fsetxattr(out, name, value.data(), static_cast<std::size_t>(got), 0) != 0 &&
        errno != ENOTSUP && errno != EPERM) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

std::string FileError::text() const {
  return action + " " + common::path_to_text(path) + ": " + reason;
}

std::optional<FileError> copy_file_with_metadata(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, which the type check then
  // refuses. O_NOFOLLOW makes a symbolic link fail here.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0) return FileError{"read", source, errno_text(errno)};
  if (!S_ISREG(info.st_mode)) return FileError{"copy", source, "not a regular file"};

  // An existing destination is refused, not overwritten. Mode 0600 keeps the content to the owner
  // until fchmod applies the source's bits.
  UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return FileError{"create", destination, errno_text(errno)};
  // A clone shares the source's blocks where the file system can do that; on any error the bytes
  // are copied instead.
  if (::ioctl(out.get(), FICLONE, in.get()) != 0) {
    if (const int error = copy_contents(in.get(), out.get())) return FileError{"copy", source, errno_text(error)};
  }
  // Permission bits first: an access-control list written afterwards keeps
  // its own mask.
  if (::fchmod(out.get(), info.st_mode & 07777) != 0) {
    return FileError{"set permissions of", destination, errno_text(errno)};
  }
  if (const int error = copy_extended_attributes(in.get(), out.get())) {
    return FileError{"copy attributes of", source, errno_text(error)};
  }
  // Set after the content, because writing moves the modification time. The values date from
  // before the source was read.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (::futimens(out.get(), times) != 0) return FileError{"set times of", destination, errno_text(errno)};
  if (out.close() != 0) return FileError{"write", destination, errno_text(errno)};
  return std::nullopt;
}

std::optional<FileError> copy_dir_recursive(const std::filesystem::path& source,
                                            const std::filesystem::path& destination) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return FileError{"create folder", destination, error.message()};
  fs::directory_iterator entries(source, error);
  if (error) return FileError{"list", source, error.message()};
  // A failing increment sets error and turns the iterator into the end, so the loop stops and the
  // check after it reports the failure.
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path from = entries->path();
    const fs::path to = destination / from.filename();
    // Does not follow links, so a link to a folder is recreated and not descended into; a link to
    // a parent folder cannot cause endless recursion.
    const fs::file_status status = entries->symlink_status(error);
    if (error) return FileError{"read the type of", from, error.message()};
    if (fs::is_symlink(status)) {
      // The link's text is kept as it is: a relative link resolves from its new place, an absolute
      // one still names the old path.
      const fs::path target = fs::read_symlink(from, error);
      if (error) return FileError{"read link", from, error.message()};
      fs::create_symlink(target, to, error);
      if (error) return FileError{"create link", to, error.message()};
    } else if (fs::is_directory(status)) {
      if (auto failure = copy_dir_recursive(from, to)) return failure;
    } else if (auto failure = copy_file_with_metadata(from, to)) {
      return failure;
    }
  }
  if (error) return FileError{"list", source, error.message()};
  return std::nullopt;
}

}  // namespace sorvane::shell
