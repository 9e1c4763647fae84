#include "render/blank_text.h"

#include <cstddef>
#include <cstdint>

namespace sorvane::render {
namespace {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The scalar value starting at text[at] and its length in bytes; length 0
// when the bytes there are not a valid encoding of a white-space candidate.
// Every White_Space character is at most three bytes long.
std::uint32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto continuation = [&](std::size_t i) { return at + i < text.size() && (byte(i) & 0xC0) == 0x80; };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0 && continuation(1)) {
    length = 2;
    return ((lead & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
  }
  if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
    length = 3;
    return ((lead & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
  }
  length = 0;
  return 0;
}

}  // namespace

bool is_blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 0;
    const std::uint32_t c = decode_at(text, at, length);
    if (length == 0 || !is_white_space(c)) return false;
    at += length;
  }
  return true;
}

}  // namespace sorvane::render
