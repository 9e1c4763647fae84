/*
 * Validates UTF-8 and counts characters as a reader sees them, both by stepping through the text
 * with next_scalar. That function advances the index only on success, so a caller that goes on
 * after an error must step itself. Counting then needs just the previous scalar and two flags, for
 * a joiner and for a half-finished flag.
 */
#include "utf8_text.h"

#include <cstdint>
#include <vector>

namespace sorvane::engine {
namespace {

// Decodes one scalar value at `i`; 0xFFFFFFFF when the bytes there are not
// valid UTF-8 (overlong forms and surrogates included).
uint32_t next_scalar(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  int extra = 0;
  uint32_t value = 0, minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0xFFFFFFFF;
  }
  // The last continuation byte must lie inside the text: a three-byte form starting at index 1 of
  // a 3-byte text is refused.
  if (i + extra >= text.size()) return 0xFFFFFFFF;
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0xFFFFFFFF;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must
  // reach.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFFFFFF;
  i += extra + 1;
  return value;
}

// A fixed list of ranges; a mark outside them counts as a character of its own.
bool attaches_to_previous(uint32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) ||
         (c >= 0x0591 && c <= 0x05BD) || (c >= 0x0610 && c <= 0x061A) ||
         (c >= 0x064B && c <= 0x065F) || (c >= 0x0900 && c <= 0x0903) ||
         (c >= 0x093A && c <= 0x094F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0x3099 && c <= 0x309A) || (c >= 0xFE00 && c <= 0xFE0F) ||
         (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200D;
}

bool regional_indicator(uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}  // namespace

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size())
    if (next_scalar(text, i) == 0xFFFFFFFF) return false;
  return true;
}

size_t user_perceived_length(std::string_view text) {
  size_t count = 0, i = 0;
  uint32_t previous = 0;
  bool after_joiner = false, open_flag = false;
  while (i < text.size()) {
    const uint32_t c = next_scalar(text, i);
    if (c == 0xFFFFFFFF) {
      // Each undecodable byte counts as one character, and stepping over it keeps the loop moving.
      ++i;
      ++count;
      previous = 0;
      continue;
    }
    // Nothing precedes the first scalar, so even a lone mark counts once.
    const bool continues = count > 0 && (attaches_to_previous(c) || after_joiner ||
                                         (previous == '\r' && c == '\n') ||
                                         (open_flag && regional_indicator(c)));
    if (!continues) ++count;
    // The second indicator closes the pair, so three in a row count as two characters.
    open_flag = regional_indicator(c) && !(continues && open_flag);
    after_joiner = c == 0x200D;
    previous = c;
  }
  return count;
}

}  // namespace sorvane::engine
