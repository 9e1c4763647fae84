#pragma once
// The form of one log line, the same in the file and on the console:
//   2026-03-14T09:26:53.123456Z  INFO sorvane_desktop_lib: message
// The console copy may add colour codes: time and target dimmed, the level
// coloured; the text between the codes stays the same.
#include <spdlog/common.h>

#include <chrono>
#include <string>
#include <string_view>

namespace sorvane::shell {

// The level's name right-aligned in five columns ("TRACE", " INFO", ...).
// spdlog's "critical" prints as ERROR and "off" never reaches a writer.
std::string_view level_column(spdlog::level::level_enum level);

// UTC in RFC 3339 form with six fractional digits and Z.
std::string utc_timestamp(std::chrono::system_clock::time_point time);

// One whole line, ending with "\n".
std::string format_log_line(std::chrono::system_clock::time_point time,
                            spdlog::level::level_enum level, std::string_view target,
                            std::string_view message, bool colour);

}  // namespace sorvane::shell
