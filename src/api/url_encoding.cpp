/*
 * Encodes outside values byte by byte for request addresses; id_segment first refuses ids that
 * encoding could not make harmless, then passes the rest to percent_encode.
 */
#include "api/url_encoding.h"

#include <fmt/format.h>

namespace sorvane::api {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (const char byte : value) {
    const auto c = static_cast<unsigned char>(byte);
    if (is_unreserved(c)) {
      encoded += byte;
    } else {
      encoded += '%';
      // The high four bits come first: "/" is 0x2F and becomes %2F.
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

common::Expected<std::string, std::string> id_segment(std::string_view id, std::string_view what) {
  // Dots pass through the encoder unchanged, so these must be refused beforehand.
  if (id.empty() || id == "." || id == "..") {
    return common::unexpected(fmt::format("Invalid {}: \"{}\"", what, id));
  }
  return percent_encode(id);
}

}  // namespace sorvane::api
