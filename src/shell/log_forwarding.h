#pragma once
// The page's way into the application log, and where that log lies.
#include <string>
#include <string_view>

namespace sorvane::shell {

// Longest forwarded message, in Unicode scalar values.
inline constexpr std::size_t kMaxFrontendMessage = 600;

// `log_frontend`: logs "[frontend] {message}" under the shell's target at
// ERROR for "error", WARN for "warn" and INFO for anything else. The message
// is cut to kMaxFrontendMessage scalar values and its CR and LF are written
// as \r and \n, so one message is always one log line.
void log_frontend(const std::string& level, const std::string& message);

// `get_log_file_path`: the log file's path as text, whether or not it exists.
std::string get_log_file_path();

}  // namespace sorvane::shell
