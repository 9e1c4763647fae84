/*
 * Turns a decoded frame into a packed RGBA bitmap. prepare() works out the target size and builds
 * a filter, and make() runs the frame through it and copies the rows out. The filter is kept
 * between calls and rebuilt when a frame's shape differs from the last.
 */
#include "rgba_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "display_orientation.h"

namespace sorvane::engine {

Status RgbaPictureMaker::prepare(const AVFrame* frame) {
  const PictureShape shape = PictureShape::of(frame);
  if (filter_ && filter_->shape() == shape) return Status::ok();
  // Pixels need not be square: 1440 x 1080 at 4:3 is shown as 1920 x 1080. An unset aspect counts
  // as square.
  const double aspect = shape.aspect_num > 0 && shape.aspect_den > 0
                            ? static_cast<double>(shape.aspect_num) / shape.aspect_den
                            : 1.0;
  // The box applies to the picture as shown, so fit the turned size.
  const PictureSize shown = displayed_size(static_cast<int>(std::lround(shape.width * aspect)),
                                           shape.height, quarter_turns_);
  // In a 640 x 640 box, 1920 x 1080 turned once is shown as 1080 x 1920, so the factor is 1/3 and
  // the size 360 x 640. The swap below makes that 640 x 360 for the scaler, and the turn restores
  // it.
  const double factor = std::min({1.0, static_cast<double>(max_width_) / shown.width,
                                  static_cast<double>(max_height_) / shown.height});
  long out_width = std::max(1L, std::lround(shown.width * factor));
  long out_height = std::max(1L, std::lround(shown.height * factor));
  if (quarter_turns_ % 2 == 1) std::swap(out_width, out_height);  // scaled before the turn
  const std::string chain = "scale=" + std::to_string(out_width) + ":" + std::to_string(out_height) +
                            ":flags=bilinear,setsar=1,format=rgba" + turn_filter(quarter_turns_);
  auto built = PictureFilter::build(shape, chain, 1);
  if (!built.is_ok()) return built.status();
  filter_.emplace(std::move(built.value()));
  return Status::ok();
}

Result<RgbaBitmap> RgbaPictureMaker::make(const AVFrame* frame) {
  if (Status prepared = prepare(frame); !prepared.is_ok()) return prepared;
  auto converted = filter_->run(frame);
  if (!converted.is_ok()) return converted.status();
  const AVFrame* picture = converted.value().get();
  RgbaBitmap bitmap;
  bitmap.width = picture->width;
  bitmap.height = picture->height;
  const size_t row_bytes = static_cast<size_t>(picture->width) * 4;
  bitmap.bytes.resize(row_bytes * static_cast<size_t>(picture->height));
  // FFmpeg may pad its rows, so linesize can exceed the row's own bytes and one single copy would
  // carry the padding along.
  for (int row = 0; row < picture->height; ++row)
    std::memcpy(bitmap.bytes.data() + row * row_bytes, picture->data[0] + row * picture->linesize[0],
                row_bytes);
  return bitmap;
}

}  // namespace sorvane::engine
