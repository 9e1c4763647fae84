/*
 * Finds the log file's path from the environment, cuts UTF-8 text without splitting a character,
 * and sets up a default logger that writes to that path and to standard error.
 */
#include "shell/pending_platform.h"

#include <cstdlib>

namespace sorvane::shell::pending {

std::filesystem::path log_file_path() {
  std::filesystem::path data;
  // A variable set to empty text counts as unset; without either variable the path is relative to
  // the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    data = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    data = std::filesystem::path(home) / ".local/share";
  } else {
    data = ".";
  }
  return data / "com.sorvane.desktop" / "logs" / "sorvane.log";
}

std::string path_text(const std::filesystem::path& path) { return path.string(); }

std::string cut_to_scalar_values(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. "aéb" with count 2 is
    // cut at byte 3, giving "aé".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return std::string(text.substr(0, i));
      ++seen;
    }
  }
  return std::string(text);
}

}  // namespace sorvane::shell::pending

#include <spdlog/spdlog.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace sorvane::shell::pending {

void start_headless() {
  std::vector<spdlog::sink_ptr> sinks;
  // The file sink throws when its file cannot be opened; the console sink is then used alone.
  try {
    std::error_code ignored;
    std::filesystem::create_directories(log_file_path().parent_path(), ignored);
    sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_file_path().string()));
  } catch (...) {
  }
  sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("", sinks.begin(), sinks.end()));
}

}  // namespace sorvane::shell::pending
