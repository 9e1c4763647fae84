/*
 * Puts the log excerpt, its line count, the version and the system name into a JSON object that
 * keeps its keys in the order of assignment.
 */
#include "shell/support_bundle.h"

#include <algorithm>
#include <string>

#include "platform/os_version.h"
#include "shell/support_log_excerpt.h"
#include "platform/release_info.h"

namespace sorvane::shell {

std::size_t count_lines(std::string_view text) {
  const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // Both "a\nb" and "a\nb\n" count as 2 lines.
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

nlohmann::ordered_json support_bundle(std::string_view logs) {
  nlohmann::ordered_json bundle;
  bundle["app_version"] = std::string(platform::app_version());
  bundle["log_lines"] = count_lines(logs);
  bundle["logs"] = std::string(logs);
  bundle["os"] = platform::os_name_and_version();
  return bundle;
}

nlohmann::ordered_json get_support_bundle() {
  return support_bundle(get_sanitized_support_log_excerpt());
}

}  // namespace sorvane::shell
