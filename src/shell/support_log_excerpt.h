#pragma once
// The sanitized support excerpt of the log: the recent lines plus older
// warnings, errors and workflow events, with secrets and personal data
// masked. The support bundle and the support report send it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::shell {

inline constexpr std::size_t kSupportLinesRead = 1200;
inline constexpr std::size_t kSupportRecentLines = 140;
inline constexpr std::size_t kSupportMaxLines = 360;

inline constexpr std::string_view kNoLogFileText = "(No log file found)";
inline constexpr std::string_view kEmptyLogText = "(Log file is empty)";

// The excerpt of the log text `log_tail` (its last lines, valid UTF-8):
// the last kSupportLinesRead lines, each masked; the last
// kSupportRecentLines of them kept, older ones only with a keyword; blank
// and noise lines dropped; at most the last kSupportMaxLines kept lines,
// under a header that counts them.
std::string support_log_excerpt(std::string_view log_tail, const std::optional<std::string>& home);

// The excerpt of the log file `log_file`. Its end is decoded leniently (a
// broken byte becomes U+FFFD), so a half-written character does not cost
// the excerpt. "(No log file found)" when it cannot be read.
std::string support_log_excerpt_of_file(const std::filesystem::path& log_file,
                                        const std::optional<std::string>& home);

// The excerpt of this user's log file, with $HOME masked. Never fails.
std::string get_sanitized_support_log_excerpt();

// The last `count` Unicode scalar values of `text`, or the whole text when
// it is not longer.
std::string tail_chars(std::string_view text, std::size_t count);

}  // namespace sorvane::shell
