/*
 * Percent-encodes bytes for addresses; encode_path runs encode_component on each segment and
 * rejoins them with slashes.
 */
#include "url_text.h"

#include <cctype>

namespace sorvane::devservice {

std::string encode_component(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      // High nibble first: a slash, 0x2f, becomes %2F.
      out += {'%', kDigits[c >> 4], kDigits[c & 0x0f]};
    }
  }
  return out;
}

std::string encode_path(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // Without a further slash the length exceeds the rest, and substr clamps it to the end.
    out += encode_component(path.substr(start, slash - start));
    if (slash == std::string_view::npos) break;
    out.push_back('/');
    start = slash + 1;
  }
  return out;
}

}  // namespace sorvane::devservice
