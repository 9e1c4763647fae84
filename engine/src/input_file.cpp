#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace sorvane::engine {

Status check_input_file(const std::string& path) {
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return av_failure("Cannot open " + path, AVERROR(errno));
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  if (!regular) return Status::failure("Cannot open " + path + ": not a regular file");
  return Status::ok();
}

}  // namespace sorvane::engine
