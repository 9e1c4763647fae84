/*
 * Recognises white space in UTF-8 by reading a character's size from its lead byte, decoding it
 * and testing the code point. The scan advances by whole characters and stops at the first one
 * that is not white space.
 */
#include "shell/unicode_white_space.h"

namespace sorvane::shell {
namespace {

char32_t decode_at(std::string_view text, std::size_t at, std::size_t size) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (size == 1) return lead;
  // The shift leaves just the lead byte's payload bits. For E3 80 80, 0x7F >> 3 is 0x0F, giving 3,
  // then 0xC0, then 0x3000, the ideographic space.
  char32_t value = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t character_size_at(std::string_view text, std::size_t at) {
  // `at` must be below text.size(); no bounds check precedes this read.
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return at + size <= text.size() ? size : 1;  // a cut sequence counts byte by byte
}

std::size_t white_space_at(std::string_view text, std::size_t at) {
  const std::size_t size = character_size_at(text, at);
  return is_white_space(decode_at(text, at, size)) ? size : 0;
}

bool is_white_space_only(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t size = white_space_at(text, at);
    if (size == 0) return false;
    at += size;
  }
  return true;
}

}  // namespace sorvane::shell
