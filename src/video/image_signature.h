#pragma once
// Whether bytes begin as a JPEG or PNG file does. The file commands move
// only such bytes, so they cannot be used to read or plant other files.
#include <cstdint>
#include <span>

namespace sorvane::video {

bool has_image_signature(std::span<const std::uint8_t> bytes);

}  // namespace sorvane::video
