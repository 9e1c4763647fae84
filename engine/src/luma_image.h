// An 8-bit luminance picture for the QR reader, with whatever owns its
// pixels (a decoded frame, a libheif image or a buffer of our own).
#pragma once

#include <cstdint>
#include <vector>

#include "av_handles.h"
#include "image_handles.h"
#include "status.h"

namespace sorvane::engine {

struct LumaImage {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  int row_stride = 0;   // bytes from one row to the next
  int pixel_stride = 1;  // bytes from one pixel to the next (3: use RGB as is)
  bool rgb = false;      // pixels are interleaved RGB, not luminance

  FramePtr frame;
  HeifImagePtr heif;
  std::vector<uint8_t> buffer;
};

// The luminance of a decoded picture: its own luma plane when it has one,
// else a grey conversion.
Result<LumaImage> luma_of(FramePtr picture);

}  // namespace sorvane::engine
