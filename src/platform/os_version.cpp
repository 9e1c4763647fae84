/*
 * Finds the system's version by scanning os-release text line by line for its key, and puts it
 * into the name used in reports. The first of the two files that opens supplies the text.
 */
#include "platform/os_version.h"

#include <fstream>
#include <sstream>

#include "common/path_text.h"
#include "common/white_space.h"

namespace sorvane::platform {

std::string os_version_from_release(std::string_view os_release) {
  constexpr std::string_view kKey = "VERSION_ID=";
  std::string_view rest = os_release;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = common::trim_ascii_blanks(rest.substr(0, end));
    // The rest is advanced before the key test, so that continue cannot loop on the same line.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view value = common::trim_ascii_blanks(line.substr(kKey.size()));
    // Two characters are required so that a lone quote is not taken as both the opening and the
    // closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = common::trim_ascii_blanks(value.substr(1, value.size() - 2));
    }
    // An empty value does not end the search; a later line may still give one.
    if (!value.empty()) return common::utf8_lossy(value);
  }
  return "unknown";
}

std::string os_version() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return os_version_from_release(text.str());
  }
  return "unknown";
}

std::string os_name_and_version() { return "Linux " + os_version(); }

}  // namespace sorvane::platform
