#include "shell/log_writer.h"

#include <unistd.h>

#include <cerrno>

#include "shell/log_line_format.h"

namespace sorvane::shell {

LogWriter::LogWriter(int fd, bool colour, bool owns_fd)
    : fd_(fd), colour_(colour), owns_fd_(owns_fd) {}

LogWriter::~LogWriter() {
  if (owns_fd_) ::close(fd_);
}

void LogWriter::sink_it_(const spdlog::details::log_msg& msg) {
  const std::string line =
      format_log_line(msg.time, msg.level, std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                      std::string_view(msg.payload.data(), msg.payload.size()), colour_);
  // One write per line: with O_APPEND the file gets whole lines even when a
  // second process appends to it at the same time.
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a log line that cannot be written is dropped
    data += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace sorvane::shell
