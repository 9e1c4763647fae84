/*
 * Compares the leading bytes with the JPEG and PNG signatures; input shorter than a signature,
 * empty input included, fails on its length before any byte is compared.
 */
#include "video/image_signature.h"

#include <algorithm>
#include <array>

namespace sorvane::video {

bool has_image_signature(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 3> kJpeg{0xFF, 0xD8, 0xFF};
  constexpr std::array<std::uint8_t, 8> kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto starts_with = [&](std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  return starts_with(kJpeg) || starts_with(kPng);
}

}  // namespace sorvane::video
