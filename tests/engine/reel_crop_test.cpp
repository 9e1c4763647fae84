// The 9:16 crop of the vertical reels: a table of display sizes and crop
// centres against the kept rectangle and its scale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "reel_crop.h"

namespace sorvane::engine {
namespace {

// `expected` lists width, height, x, y and scale in that order; x and y are the top left corner of
// the kept rectangle in source pixels.
struct CropCase {
  const char* name;
  double width, height;
  std::optional<double> centre;
  ReelCrop expected;
};

TEST(ReelCrop, KeptRectangleAndScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A source at least 9:16 wide keeps its full height, and 1080 lines are enlarged to 1920.
  const double wide_scale = 1920.0 / 1080;
  // For 1920 x 1080 the kept width is 1080 * 9 / 16 = 607.5. Centre 0.25 gives x = 480 - 303.75 =
  // 176.25, and x is held between 0 and 1920 - 607.5 = 1312.5. A centre that is not finite counts
  // as none, so x = 656.25. The narrow 720 x 1600 source keeps 1280 lines from y = 160, and its
  // centre has no effect.
  const CropCase cases[] = {
      {"landscape centred", 1920, 1080, std::nullopt, {607.5, 1080, 656.25, 0, wide_scale}},
      {"centre 0.25", 1920, 1080, 0.25, {607.5, 1080, 176.25, 0, wide_scale}},
      {"centre 0.05 held at the left edge", 1920, 1080, 0.05, {607.5, 1080, 0, 0, wide_scale}},
      {"centre 0.95 held at the right edge", 1920, 1080, 0.95, {607.5, 1080, 1312.5, 0, wide_scale}},
      {"centre below 0", 1920, 1080, -3, {607.5, 1080, 0, 0, wide_scale}},
      {"centre above 1", 1920, 1080, 7, {607.5, 1080, 1312.5, 0, wide_scale}},
      {"centre not a number", 1920, 1080, nan, {607.5, 1080, 656.25, 0, wide_scale}},
      {"centre infinite", 1920, 1080, inf, {607.5, 1080, 656.25, 0, wide_scale}},
      {"upright phone clip is exactly 9:16", 1080, 1920, 0.1, {1080, 1920, 0, 0, 1}},
      {"square like a wide clip", 1080, 1080, std::nullopt, {607.5, 1080, 236.25, 0, wide_scale}},
      {"narrower than 9:16 centred vertically", 720, 1600, 0.9, {720, 1280, 0, 160, 1.5}},
  };
  for (const CropCase& c : cases) {
    const ReelCrop crop = reel_crop(c.width, c.height, c.centre);
    EXPECT_NEAR(crop.width, c.expected.width, 1e-9) << c.name;
    EXPECT_NEAR(crop.height, c.expected.height, 1e-9) << c.name;
    EXPECT_NEAR(crop.x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(crop.y, c.expected.y, 1e-9) << c.name;
    EXPECT_NEAR(crop.scale, c.expected.scale, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace sorvane::engine
