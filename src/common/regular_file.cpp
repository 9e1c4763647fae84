/*
 * Opens a path without waiting on it, checks what was opened, and reads it to the end in chunks.
 * open_regular_file closes the descriptor when it refuses the file; on success the descriptor
 * passes to the caller, a role read_regular_file takes on itself.
 */
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorvane::common {
namespace {

std::string os_error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

Expected<int, std::string> open_regular_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return unexpected(os_error_text(errno));
  struct stat info {};
  // Asking the descriptor, not the path, ties the answer to the file actually opened, even if the
  // path is renamed meanwhile.
  if (::fstat(fd, &info) != 0) {
    // close may overwrite errno, so it is saved first.
    const int error = errno;
    ::close(fd);
    return unexpected(os_error_text(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return unexpected(std::string(kNotRegularFileText));
  }
  // Reads of a regular file never wait anyway; the flag goes for clarity.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Expected<std::vector<std::uint8_t>, std::string> read_regular_file(const std::string& path) {
  auto opened = open_regular_file(path);
  if (!opened) return unexpected(std::move(opened).error());
  const int fd = *opened;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data arrived; try again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return unexpected(os_error_text(error));
    }
    // Zero means end of file, so an empty file yields an empty vector.
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace sorvane::common
