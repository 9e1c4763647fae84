// Loads a photo for QR detection: JPEG (turbojpeg, decoded straight to
// grey), HEIC/HEIF (libheif) and anything else libavcodec decodes (PNG,
// BMP, TIFF, WebP...). The size is checked before any pixel is decoded: a
// picture beyond the limits counts as one that cannot be loaded.
#pragma once

#include <string>

#include "av_handles.h"
#include "luma_image.h"
#include "status.h"

namespace sorvane::engine {

inline constexpr int kMaxImageSide = 32768;
inline constexpr int64_t kMaxImagePixels = 120'000'000;  // 120 MP

Result<LumaImage> load_image_luma(const std::string& path);

// The first picture of an image file libavcodec decodes, in its own pixel
// format; the size is checked against the limits before decoding.
Result<FramePtr> decode_image_picture(const std::string& path);

}  // namespace sorvane::engine
