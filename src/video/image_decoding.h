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

// Pictures larger than this are no poster or still: they are not decoded.
inline constexpr std::int64_t kMaxDecodedPixels = 120'000'000;

}  // namespace sorvane::video
