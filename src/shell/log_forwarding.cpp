#include "shell/log_forwarding.h"

#include "common/log.h"
#include "common/path_text.h"
#include "platform/folders.h"

namespace sorvane::shell {
namespace {

spdlog::level::level_enum frontend_level(std::string_view level) {
  if (level == "error") return spdlog::level::err;
  if (level == "warn") return spdlog::level::warn;
  return spdlog::level::info;
}

// The first `count` Unicode scalar values of UTF-8 `text`.
std::string_view cut_to_scalar_values(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_scalar = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_scalar && seen++ == count) return text.substr(0, i);
  }
  return text;
}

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
  const auto cut = cut_to_scalar_values(message, kMaxFrontendMessage);
  log::logger(log::kShell)->log(frontend_level(level), "[frontend] {}", escape_line_breaks(cut));
}

std::string get_log_file_path() { return common::path_to_text(platform::log_file_path()); }

}  // namespace sorvane::shell
