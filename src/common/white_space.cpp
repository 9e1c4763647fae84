/*
 * Decodes just enough UTF-8 to recognise white space at a given byte, and trims by repeating that
 * test at both ends. The trimmed results are views into the caller's text, so they are valid only
 * as long as it is.
 */
#include "common/white_space.h"

#include <cstddef>
#include <cstdint>

namespace sorvane::common {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

// Every white-space character is one to three bytes long in UTF-8.
std::size_t white_space_length_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  // Bounds the lookahead: a sequence cut off by the end of the text yields 0 instead of a read
  // past it.
  const std::size_t left = text.size() - at;
  if (byte(0) < 0x80) return is_white_space(byte(0)) ? 1 : 0;
  if ((byte(0) & 0xE0) == 0xC0 && left >= 2 && (byte(1) & 0xC0) == 0x80) {
    // C2 A0, the no-break space, becomes 0x02 << 6 | 0x20 = 0xA0, so the answer is 2.
    return is_white_space(static_cast<char32_t>(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F))) ? 2 : 0;
  }
  if ((byte(0) & 0xF0) == 0xE0 && left >= 3 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80) {
    const char32_t c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    return is_white_space(c) ? 3 : 0;
  }
  return 0;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = white_space_length_at(text, 0);
    if (length == 0) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Look back over at most three bytes for a white-space character that
    // ends exactly at the end of the text.
    std::size_t trimmed = 0;
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
      // A continuation byte yields 0 as a start, so for a trailing C2 A0 length 1 fails and length
      // 2 matches.
      if (white_space_length_at(text, text.size() - length) == length) {
        trimmed = length;
        break;
      }
    }
    if (trimmed == 0) break;
    text.remove_suffix(trimmed);
  }
  return text;
}

std::string_view trim_ascii_blanks(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  // Empty or all-blank text stops here; past this point find_last_not_of is sure to find a byte.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace sorvane::common
