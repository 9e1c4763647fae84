// Simple measures of a picture, read from every fourth pixel (index 0, 4,
// 8, … in row-major order): brightness, the share of sky-blue pixels, the
// brightness of the top third against the bottom third, and the colour
// change against the previous picture.
#pragma once

#include "rgba_bitmap.h"

namespace sorvane::engine {

struct PictureMeasures {
  double brightness = 0;        // mean luma, 0..1
  double blue_ratio = 0;        // share of sampled pixels that are blue
  double spatial_gradient = 0;  // mean luma of the top third minus the bottom third
};

PictureMeasures measure_picture(const RgbaBitmap& picture);

// Mean of (|ΔR| + |ΔG| + |ΔB|) / 765 over the sampled pixels; 0 when the two
// bitmaps differ in byte count.
double picture_motion(const RgbaBitmap& previous, const RgbaBitmap& current);

}  // namespace sorvane::engine
