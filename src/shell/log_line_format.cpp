/*
 * Builds the text of one log line from a time, a level, a target and a message. format_log_line
 * gets the stamp from utc_timestamp and the level word from level_column, then joins them, with
 * escape codes in between when colour is asked for. The functions share no state, so nothing has
 * to be called in a set order.
 */
#include "shell/log_line_format.h"

#include <fmt/format.h>

#include <ctime>

namespace sorvane::shell {
namespace {

constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

std::string_view level_colour(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "\x1b[35m";  // purple
    case spdlog::level::debug: return "\x1b[34m";  // blue
    case spdlog::level::info: return "\x1b[32m";   // green
    case spdlog::level::warn: return "\x1b[33m";   // yellow
    default: return "\x1b[31m";                    // red
  }
}

}  // namespace

std::string_view level_column(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return " INFO";
    case spdlog::level::warn: return " WARN";
    default: return "ERROR";
  }
}

std::string utc_timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  // Division rounds toward zero, so -1 microsecond gives 0 seconds and fraction -1. The branch
  // below makes that second -1 and fraction 999999, printed as 1969-12-31T23:59:59.999999Z.
  auto seconds = micros / 1'000'000;
  auto fraction = micros % 1'000'000;
  if (fraction < 0) {  // before 1970: floor, not truncate
    fraction += 1'000'000;
    seconds -= 1;
  }
  const std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&whole, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
}

std::string format_log_line(std::chrono::system_clock::time_point time,
                            spdlog::level::level_enum level, std::string_view target,
                            std::string_view message, bool colour) {
  const std::string stamp = utc_timestamp(time);
  if (!colour) return fmt::format("{} {} {}: {}\n", stamp, level_column(level), target, message);
  // The reset code {2} closes each coloured piece before the message starts, so the message keeps
  // the terminal's own colour.
  return fmt::format("{0}{1}{2} {3}{4}{2} {0}{5}:{2} {6}\n", kDim, stamp, kReset,
                     level_colour(level), level_column(level), target, message);
}

}  // namespace sorvane::shell
