#pragma once
// The process's logging: a file writer (the log file, no colour) and a
// console writer, one level filter, the fixed line format, GLib's messages
// forwarded. Installed once at start-up, before anything else logs.
#include <filesystem>

namespace sorvane::shell {

// Where console lines go: standard output normally; standard error when
// standard output carries a command's answer (`sorvane invoke`).
enum class ConsoleStream { standard_output, standard_error };

struct InstalledLogging {
  std::filesystem::path log_file;  // the file's path, opened or not
  bool file_open = false;          // false: console only, no start lines
};

// Builds the filter from SPDLOG_LEVEL, creates the log folder (0700) and
// opens the log file for appending (0600); when the file cannot be opened
// the console alone is used and no start lines are written. Colour on the
// console unless NO_COLOR is set and not empty. Throws std::runtime_error
// "Unable to install global subscriber" when logging is already installed.
InstalledLogging install_logging(ConsoleStream console = ConsoleStream::standard_output);

}  // namespace sorvane::shell
