/*
 * Cuts the largest 9:16 rectangle out of a picture, working in fractional pixels.
 */
#include "reel_crop.h"

#include <algorithm>
#include <cmath>

namespace sorvane::engine {
namespace {

constexpr double kReelProportion = 0.5625;  // width / height

}  // namespace

double reel_crop_centre(double centre) {
  if (!std::isfinite(centre)) return 0.5;
  return std::clamp(centre, 0.0, 1.0);
}

ReelCrop reel_crop(double display_width, double display_height, std::optional<double> centre) {
  ReelCrop crop;
  if (display_width / display_height > kReelProportion) {
    crop.width = display_height * kReelProportion;
    crop.height = display_height;
    // A 1920 x 1080 picture keeps 607.5 pixels of width; a centre of 0.25 puts the left edge at
    // 480 - 303.75 = 176.25.
    const double wanted = centre ? display_width * reel_crop_centre(*centre) - crop.width / 2
                                 : (display_width - crop.width) / 2;
    crop.x = std::clamp(wanted, 0.0, display_width - crop.width);
  } else {
    crop.width = display_width;
    crop.height = display_width / kReelProportion;
    crop.y = (display_height - crop.height) / 2;
  }
  // The crop is already 9:16, so both ratios agree up to rounding.
  crop.scale = std::max(kReelWidth / crop.width, kReelHeight / crop.height);
  return crop;
}

}  // namespace sorvane::engine
