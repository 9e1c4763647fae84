/*
 * Selects the lines near the end of the log that may help support. The file's tail is split into
 * lines, each is masked and filtered, and the survivors are joined under a heading with the
 * counts. Recent lines stay unless blank or noisy, while older ones also need a keyword. The outer
 * functions supply the file and the home folder; the selection itself works on text alone.
 */
#include "shell/support_log_excerpt.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/ascii_case.h"
#include "common/path_text.h"
#include "common/utf8_text.h"
#include "common/white_space.h"
#include "platform/folders.h"
#include "shell/support_log_masks.h"
#include "shell/support_log_tail.h"

namespace sorvane::shell {
namespace {

// Lines that are frequent and never help: dropped even when recent.
constexpr std::array<std::string_view, 2> kNoiseMarkers = {"accl: using scal=", "filmstrip cache hit"};

// An older line is kept when its lower-cased text holds one of these.
constexpr std::array<std::string_view, 22> kKeywords = {
    "error",     "warn",   "failed", "failure",  "panic",          "stalled",   "unsupported",
    "mark_video_complete", "multipart", "upload", "render",        "qr",        "face",
    "detect",    "customer", "email", "support report", "safe copy", "sd card", "eject",
    "scan",      "import"};

// The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a closing
// line feed adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
  }
  return lines;
}

bool contains_any(std::string_view text, const auto& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view needle) { return text.find(needle) != std::string_view::npos; });
}

}  // namespace

std::string support_log_excerpt(std::string_view log_tail, const std::optional<std::string>& home) {
  std::vector<std::string_view> lines = split_lines(log_tail);
  if (lines.size() > kSupportLinesRead) lines.erase(lines.begin(), lines.end() - kSupportLinesRead);
  if (lines.empty()) return std::string(kEmptyLogText);

  // The comparison keeps the unsigned subtraction from wrapping on a short log. With 5 lines and a
  // limit of 2, recent_from would be 3, so indexes 3 and 4 count as recent.
  const std::size_t recent_from = lines.size() > kSupportRecentLines ? lines.size() - kSupportRecentLines : 0;
  std::vector<std::string> kept;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    // Masking comes before the tests, so the filters see the same text that is returned.
    std::string masked = mask_support_line(lines[index], home);
    if (common::is_blank(masked)) continue;
    // The markers are in lower case, so this makes the search ignore ASCII case; the kept line
    // retains its own case.
    const std::string lower = common::ascii_lower(masked);
    if (contains_any(lower, kNoiseMarkers)) continue;
    // The index counts blank and noisy lines too, so those use up recent places without being
    // replaced by older lines.
    if (index >= recent_from || contains_any(lower, kKeywords)) kept.push_back(std::move(masked));
  }
  // Lines are kept in log order, so erasing from the front gives up the oldest first.
  if (kept.size() > kSupportMaxLines) kept.erase(kept.begin(), kept.end() - kSupportMaxLines);

  if (kept.empty()) {
    return fmt::format("Support log excerpt: no relevant lines found in the last {} line(s).", lines.size());
  }
  return fmt::format(
      "Support log excerpt: {} selected line(s) from the last {} line(s). Includes recent context plus "
      "warnings/errors and workflow events.\n{}",
      kept.size(), lines.size(), fmt::join(kept, "\n"));
}

std::string support_log_excerpt_of_file(const std::filesystem::path& log_file,
                                        const std::optional<std::string>& home) {
  const auto tail = read_last_lines(log_file, kSupportLinesRead);
  if (!tail) return std::string(kNoLogFileText);
  // The converted text has to last until the call returns, since the lines are views into it; the
  // result holds its own copies.
  return support_log_excerpt(common::utf8_lossy(*tail), home);
}

std::string get_sanitized_support_log_excerpt() {
  std::optional<std::string> home;
  if (const auto folder = platform::home_dir()) home = common::path_to_text(*folder);
  return support_log_excerpt_of_file(platform::log_file_path(), home);
}

std::string tail_chars(std::string_view text, std::size_t count) {
  return std::string(common::last_scalars(text, count));
}

}  // namespace sorvane::shell
