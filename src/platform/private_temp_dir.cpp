/*
 * Chooses a per-user folder, creates it if needed, then checks owner and mode through an open
 * descriptor. Working on the descriptor means that the folder checked is the one opened, even if
 * its name is pointed elsewhere in between.
 */
#include "platform/private_temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/path_text.h"

namespace sorvane::platform {
namespace {

std::filesystem::path candidate_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
      return std::filesystem::path(runtime) / "sorvane";
    }
  }
  // /tmp is shared, so the user id keeps different users from meeting at one name.
  return std::filesystem::path("/tmp") / ("sorvane-" + std::to_string(geteuid()));
}

[[noreturn]] void fail(const std::filesystem::path& folder, const std::string& cause) {
  throw std::runtime_error("Failed to prepare the temporary folder " +
                           common::path_to_text(folder) + ": " + cause);
}

}  // namespace

std::filesystem::path private_temp_dir() {
  const std::filesystem::path folder = candidate_folder();
  // EEXIST is not a failure here: whatever already has the name goes through the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(folder, std::strerror(errno));
  // O_NOFOLLOW: a link planted at this name is refused, never followed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    fail(folder, errno == ELOOP || errno == ENOTDIR ? "not a folder (or a link)" : std::strerror(errno));
  }
  struct stat info {};
  const bool stat_ok = ::fstat(fd, &info) == 0;
  // Saved at once, since later calls may overwrite errno.
  const int stat_errno = errno;
  // Problems are collected instead of thrown on the spot, so the descriptor is closed before
  // fail() throws. Ownership is tested before the mode, so only a folder of this user is ever
  // changed; 0755 & 077 is 055, which triggers the narrowing.
  std::string problem;
  if (!stat_ok) {
    problem = std::strerror(stat_errno);
  } else if (info.st_uid != geteuid()) {
    problem = "owned by another user";
  } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    problem = std::string("cannot restrict its mode: ") + std::strerror(errno);
  }
  ::close(fd);
  if (!problem.empty()) fail(folder, problem);
  return folder;
}

}  // namespace sorvane::platform
