/*
 * Converts between bytes and padded Base64 text. Encoding takes three bytes at a time and cannot
 * fail. Decoding first checks the whole text (symbols, padding, length) and only then collects
 * bits, so the second loop never meets a symbol without a value.
 */
#include "video/base64.h"

#include <array>
#include <fmt/format.h>

namespace sorvane::video {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int symbol_value(unsigned char c) {
  const std::size_t at = kAlphabet.find(static_cast<char>(c));
  return at == std::string_view::npos || c == 0 ? -1 : static_cast<int>(at);
}

std::string invalid_symbol(unsigned char c, std::size_t offset) {
  return fmt::format("Invalid symbol {}, offset {}.", static_cast<int>(c), offset);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Bytes past the end count as zero bits. The single byte 0x4D gives the group 0x4D0000, whose
    // top two symbols are 19 (T) and 16 (Q), so the text is "TQ==".
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

common::Expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
  // The symbols end where the padding starts; "=" anywhere before that, or
  // anything after it but "=", is a stray symbol.
  std::size_t symbols = text.find('=');
  if (symbols == std::string_view::npos) symbols = text.size();
  for (std::size_t i = 0; i < symbols; ++i) {
    if (symbol_value(static_cast<unsigned char>(text[i])) < 0) {
      return common::unexpected(invalid_symbol(static_cast<unsigned char>(text[i]), i));
    }
  }
  for (std::size_t i = symbols; i < text.size(); ++i) {
    if (text[i] != '=') return common::unexpected(invalid_symbol(static_cast<unsigned char>(text[i]), i));
  }
  const std::size_t padding = text.size() - symbols;
  // One symbol over a multiple of four holds six bits, too few for a byte.
  if (symbols % 4 == 1) return common::unexpected(fmt::format("Invalid input length: {}", symbols));
  // Two symbols over need two "=", three need one; the outer remainder turns 4 into 0 when the
  // last group is full.
  if (padding != (4 - symbols % 4) % 4) return common::unexpected(std::string("Invalid padding"));

  std::vector<std::uint8_t> bytes;
  bytes.reserve(symbols * 3 / 4);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    bits = (bits << 6) | static_cast<std::uint32_t>(symbol_value(static_cast<unsigned char>(text[i])));
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> held));
      // Dropping the bits already written keeps at most six held, so the next shift cannot
      // overflow.
      bits &= (1u << held) - 1;
    }
  }
  // Bits left over after the last byte must be zero, so every byte string
  // has one text.
  if (held > 0 && bits != 0) {
    // "TR==" ends here: after 0x4D the four bits left are 0001, so symbol 82 (R) at offset 1 is
    // named.
    return common::unexpected(fmt::format("Invalid last symbol {}, offset {}.",
                                          static_cast<int>(static_cast<unsigned char>(text[symbols - 1])),
                                          symbols - 1));
  }
  return bytes;
}

}  // namespace sorvane::video
