/*
 * Routes GLib's structured log records into the project's own loggers. Once forward_glib_log has
 * installed the writer, GLib calls it for each record; it picks the domain and text out of the
 * fields, maps the flags to a level and logs under that domain.
 */
#include "shell/glib_log_forwarding.h"

#include <glib.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "common/log.h"

namespace sorvane::shell {
namespace {

// Tests bits rather than equality, since GLib may add fatal or recursion bits to the level.
spdlog::level::level_enum level_of(GLogLevelFlags flags) {
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return spdlog::level::err;
  if (flags & G_LOG_LEVEL_WARNING) return spdlog::level::warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return spdlog::level::info;
  return spdlog::level::debug;
}

std::string_view field_text(const GLogField& field) {
  if (field.value == nullptr) return {};
  const char* text = static_cast<const char*>(field.value);
  // GLib marks a null-terminated string by a negative length; otherwise the value may lack a
  // terminator.
  return field.length < 0 ? std::string_view(text)
                          : std::string_view(text, static_cast<size_t>(field.length));
}

GLogWriterOutput write_to_sorvane_log(GLogLevelFlags flags, const GLogField* fields,
                                      gsize field_count, gpointer) {
  std::string_view domain = "glib";
  std::string_view message;
  for (gsize i = 0; i < field_count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
      if (auto text = field_text(fields[i]); !text.empty()) domain = text;
    } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
      message = field_text(fields[i]);
    }
  }
  // The text goes in as an argument, so braces in it are not read as format fields.
  log::logger(domain)->log(level_of(flags), "{}", message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void forward_glib_log() {
  static std::once_flag installed;
  std::call_once(installed, [] { g_log_set_writer_func(write_to_sorvane_log, nullptr, nullptr); });
}

}  // namespace sorvane::shell
