#pragma once
// Whether bytes are one whole JPEG or PNG picture: decoded to their last
// pixel, with nothing after the picture's end. A file saved as a picture is
// then a picture and nothing else: no text rides along after a valid head.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvane::video {

enum class ImageFormat { kJpeg, kPng };

// The format the bytes claim by their signature; none for other bytes.
std::optional<ImageFormat> claimed_image_format(std::span<const std::uint8_t> bytes);

// Nothing when `bytes` decode whole as `format`, else why not.
std::optional<std::string> whole_image_refusal(std::span<const std::uint8_t> bytes, ImageFormat format);

// Pictures larger than this (4096 x 4096) are no poster or still the page
// composes (1280 x 720): they are refused before any pixel is decoded, so a
// save never holds more than 64 MiB of decoded pixels.
inline constexpr std::int64_t kMaxDecodedPixels = 4096LL * 4096;

}  // namespace sorvane::video
