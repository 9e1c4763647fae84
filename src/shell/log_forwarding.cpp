/*
 * Writes the page's log messages to the shell logger and reports where the log file lies.
 */
#include "shell/log_forwarding.h"

#include "common/log.h"
#include "common/path_text.h"
#include "common/utf8_text.h"
#include "platform/folders.h"

namespace sorvane::shell {
namespace {

spdlog::level::level_enum frontend_level(std::string_view level) {
  if (level == "error") return spdlog::level::err;
  if (level == "warn") return spdlog::level::warn;
  // Unrecognised levels, "debug" among them, are logged as info.
  return spdlog::level::info;
}

// Keeps a message on one log line: a line feed becomes a backslash and "n".
std::string escape_line_breaks(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

void log_frontend(const std::string& level, const std::string& message) {
  // Cut before escaping, so the limit counts the original characters and no escape pair is split.
  const auto cut = common::first_scalars(message, kMaxFrontendMessage);
  log::logger(log::kShell)->log(frontend_level(level), "[frontend] {}", escape_line_breaks(cut));
}

std::string get_log_file_path() { return common::path_to_text(platform::log_file_path()); }

}  // namespace sorvane::shell
