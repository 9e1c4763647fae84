/*
 * Reduces RGBA pictures to a few averages in one pass over a sparse sample of pixels. Both public
 * functions take their loop bound from pixel_count, which keeps reads inside the bitmap's bytes,
 * and answer zeros when it finds no pixels.
 */
#include "picture_measures.h"

#include <cstdlib>

namespace sorvane::engine {
namespace {

constexpr size_t kSampleStep = 4;  // every fourth pixel

double luma(const uint8_t* pixel) {
  return (0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]) / 255.0;
}

bool is_blue(const uint8_t* pixel, double pixel_luma) {
  const double r = pixel[0], g = pixel[1], b = pixel[2];
  // Blue must lead red by a fifth and green by a tenth, and the pixel must not be dark: (100, 150,
  // 200) has luma 0.55 and counts, while pure blue has only 0.114 and does not.
  return 1.2 * r < b && 1.1 * g < b && pixel_luma > 0.3;
}

size_t pixel_count(const RgbaBitmap& picture) {
  if (picture.width <= 0 || picture.height <= 0) return 0;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  // A buffer shorter than its stated size limits the count to the whole pixels it holds.
  return picture.bytes.size() / 4 < count ? picture.bytes.size() / 4 : count;
}

}  // namespace

PictureMeasures measure_picture(const RgbaBitmap& picture) {
  const size_t count = pixel_count(picture);
  if (count == 0) return {};
  const size_t width = static_cast<size_t>(picture.width);
  const size_t third = static_cast<size_t>(picture.height) / 3;
  // Height 10 gives thirds of 3 rows: 0 to 2 and 7 to 9, the middle four left out. Below 3 rows
  // both bands are empty and the gradient is 0.
  const size_t bottom_from = static_cast<size_t>(picture.height) - third;
  double luma_sum = 0, top_sum = 0, bottom_sum = 0;
  size_t sampled = 0, blue = 0, top = 0, bottom = 0;
  for (size_t index = 0; index < count; index += kSampleStep) {
    const uint8_t* pixel = picture.bytes.data() + index * 4;
    const double y = luma(pixel);
    luma_sum += y;
    ++sampled;
    if (is_blue(pixel, y)) ++blue;
    const size_t row = index / width;
    if (row < third) {
      top_sum += y;
      ++top;
    } else if (row >= bottom_from) {
      bottom_sum += y;
      ++bottom;
    }
  }
  PictureMeasures measures;
  measures.brightness = luma_sum / static_cast<double>(sampled);
  measures.blue_ratio = static_cast<double>(blue) / static_cast<double>(sampled);
  const double top_mean = top > 0 ? top_sum / static_cast<double>(top) : 0.0;
  const double bottom_mean = bottom > 0 ? bottom_sum / static_cast<double>(bottom) : 0.0;
  measures.spatial_gradient = top_mean - bottom_mean;
  return measures;
}

double picture_motion(const RgbaBitmap& previous, const RgbaBitmap& current) {
  // Equal byte counts let the bound taken from current serve for previous too; width and height
  // are not compared.
  if (previous.bytes.size() != current.bytes.size()) return 0.0;
  const size_t count = pixel_count(current);
  if (count == 0) return 0.0;
  double sum = 0;
  size_t sampled = 0;
  for (size_t index = 0; index < count; index += kSampleStep) {
    const uint8_t* a = previous.bytes.data() + index * 4;
    const uint8_t* b = current.bytes.data() + index * 4;
    sum += (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 765.0;
    ++sampled;
  }
  return sum / static_cast<double>(sampled);
}

}  // namespace sorvane::engine
