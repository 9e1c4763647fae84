#include "shell/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "common/log.h"
#include "common/path_text.h"
#include "platform/folders.h"
#include "shell/glib_log_forwarding.h"
#include "shell/level_filter.h"
#include "shell/log_writer.h"
#include "platform/release_info.h"

namespace sorvane::shell {
namespace {

bool console_colour() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

// Creates `folder` and its missing parents, each new one 0700 (the log may
// hold customers' details). Existing folders are left as they are; errors
// are ignored and surface as the failed open of the file.
void create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);
  }
}

// The log file opened for appending, created 0600; -1 when it cannot be.
int open_log_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0) {
    ::fchmod(fd, 0600);
  }
  return fd;
}

}  // namespace

InstalledLogging install_logging(ConsoleStream console) {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) throw std::runtime_error("Unable to install global subscriber");

  const std::string filter = level_filter_from_env();
  InstalledLogging result;
  result.log_file = platform::log_file_path();
  create_private_folders(result.log_file.parent_path());
  const int file_fd = open_log_file(result.log_file);
  result.file_open = file_fd >= 0;

  std::vector<spdlog::sink_ptr> writers;
  if (result.file_open) writers.push_back(std::make_shared<LogWriter>(file_fd, false, true));
  const int console_fd = console == ConsoleStream::standard_error ? STDERR_FILENO : STDOUT_FILENO;
  writers.push_back(std::make_shared<LogWriter>(console_fd, console_colour(), false));

  // Loggers made before this point write through the old writers; drop them
  // so sorvane::log::logger() makes them afresh on these.
  spdlog::drop_all();
  auto shell = std::make_shared<spdlog::logger>(std::string(log::kShell), writers.begin(), writers.end());
  spdlog::set_default_logger(shell);
  apply_level_filter(filter);
  forward_glib_log();

  if (result.file_open) {
    shell->info("=== Sorvane Desktop v{} started ===", platform::app_version());
    shell->info("Log file: {}", common::path_to_text(result.log_file));
  }
  return result;
}

}  // namespace sorvane::shell
