/*
 * Swaps file descriptors: a duplicate of standard output is kept for write(), descriptor 1 points
 * to standard error meanwhile, and the destructor swaps it back.
 */
#include "shell/reserved_stdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace sorvane::shell {

ReservedStdout::ReservedStdout() {
  std::fflush(stdout);
  // Close-on-exec: child processes never get the reserved stream.
  reserved_fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

ReservedStdout::~ReservedStdout() {
  // Text buffered so far belongs on standard error, so it is flushed before descriptor 1 changes.
  std::fflush(stdout);
  if (reserved_fd_ >= 0) {
    ::dup2(reserved_fd_, STDOUT_FILENO);
    ::close(reserved_fd_);
  }
}

void ReservedStdout::write(std::string_view text) const {
  while (!text.empty()) {
    const auto written = ::write(reserved_fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace sorvane::shell
