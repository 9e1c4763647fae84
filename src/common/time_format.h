#pragma once
// The one place time stamps become text. Every form is UTC.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::common {

using SystemTime = std::chrono::system_clock::time_point;

// Log lines: RFC 3339 with six fractional digits and Z,
// "2026-03-14T09:26:53.123456Z".
std::string log_timestamp(SystemTime time);

// Record time stamps (render jobs, upload state): RFC 3339 with the offset
// "+00:00" and 0, 3, 6 or 9 fractional digits, the fewest that keep every
// non-zero digit: "2026-03-14T09:26:53+00:00", "2026-03-14T09:26:53.120+00:00".
std::string rfc3339_timestamp(SystemTime time);

// Whole seconds in a strftime pattern of the caller ("%Y-%m-%dT%H:%M:%S" for
// file times, "%Y%m%d_%H%M%S" for report names, "%Y%m%d%H%M%S" for backups).
std::string utc_format(SystemTime time, std::string_view pattern);

// A file's time on the system clock, for the forms above.
SystemTime to_system_time(std::filesystem::file_time_type file_time);

}  // namespace sorvane::common
