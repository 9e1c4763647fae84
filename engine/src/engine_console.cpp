/*
 * Writes whole lines to standard output under one lock and keeps a failure reason for each thread.
 * libav's messages are trimmed of line ends and go through print_line too, so they cannot break
 * into another line. The reason is thread-local: it needs no lock, but only the thread that
 * reported it can take it.
 */
#include "engine_console.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace sorvane::engine {
namespace {

std::mutex& console_mutex() {
  static std::mutex mutex;
  return mutex;
}

void libav_log_to_console(void* avcl, int level, const char* format, va_list args) {
  // Higher levels are more verbose. libav applies av_log_set_level in its default callback only,
  // so a callback of one's own has to filter for itself.
  if (level > AV_LOG_ERROR) return;
  char line[1024];
  int print_prefix = 1;  // every message is its own line, so no state carries over
  av_log_format_line2(avcl, level, format, args, line, sizeof line, &print_prefix);
  std::string_view text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (!text.empty()) print_line(text);
}

}  // namespace

void print_line(std::string_view text) {
  std::lock_guard lock(console_mutex());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

namespace {
thread_local std::string last_failure;
}  // namespace

void report_failure(std::string_view prefix, std::string_view cause) {
  std::string line(prefix);
  line += cause;
  print_line(line);
  last_failure.assign(cause);
}

void note_failure(std::string_view cause) { last_failure.assign(cause); }

void forget_failure() { last_failure.clear(); }

std::string take_failure() { return std::exchange(last_failure, std::string()); }

void route_libav_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(libav_log_to_console);
  });
}

}  // namespace sorvane::engine
