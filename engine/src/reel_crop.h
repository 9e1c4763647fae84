// The 9:16 crop of a landscape (or any) picture for the vertical reels:
// which part of the upright picture is kept and how it is scaled to fill
// 1080 x 1920.
#pragma once

#include <optional>

namespace sorvane::engine {

inline constexpr int kReelWidth = 1080;
inline constexpr int kReelHeight = 1920;

// In display pixels of the upright picture.
struct ReelCrop {
  double width = 0, height = 0, x = 0, y = 0;
  double scale = 1;  // onto the 1080 x 1920 frame
};

// A crop centre as a fraction of the display width: kept within [0, 1];
// not a finite number counts as the middle.
double reel_crop_centre(double centre);

// The crop of a `display_width` x `display_height` picture. Without a
// centre a wider picture is cropped in its middle; a 9:16 or narrower one
// is always cropped centred vertically.
ReelCrop reel_crop(double display_width, double display_height, std::optional<double> centre);

}  // namespace sorvane::engine
