/*
 * Measures and cuts text by character without decoding it: every byte that is not a continuation
 * byte counts as the start of one. The slices are views into the caller's text and must not
 * outlive it.
 */
#include "common/utf8_text.h"

#include <cstdint>

namespace sorvane::common {
namespace {

bool is_continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  // Replacement changes exactly the texts that hold an ill-formed sequence.
  return utf8_lossy(bytes) == bytes;
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += is_continuation(c) ? 0 : 1;
  return count;
}

std::string_view first_scalars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (is_continuation(text[at])) continue;
    // Stopping at the next character's start keeps all bytes of the last wanted one.
    if (seen == count) return text.substr(0, at);
    ++seen;
  }
  return text;
}

std::string_view last_scalars(std::string_view text, std::size_t count) {
  // The loop's count starts matching at 1, so 0 would otherwise return the whole text.
  if (count == 0) return text.substr(text.size());
  std::size_t seen = 0;
  for (std::size_t at = text.size(); at > 0; --at) {
    if (is_continuation(text[at - 1])) continue;
    if (++seen == count) return text.substr(at - 1);
  }
  return text;
}

}  // namespace sorvane::common
