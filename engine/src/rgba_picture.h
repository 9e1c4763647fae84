// Decoded frames as upright RGBA bitmaps fitted into a box (scaled down,
// never up, proportions kept), for the picture analyses.
#pragma once

#include <optional>

#include "av_handles.h"
#include "picture_filter.h"
#include "rgba_bitmap.h"
#include "status.h"

namespace sorvane::engine {

class RgbaPictureMaker {
 public:
  RgbaPictureMaker(int max_width, int max_height, int quarter_turns)
      : max_width_(max_width), max_height_(max_height), quarter_turns_(quarter_turns) {}

  Result<RgbaBitmap> make(const AVFrame* frame);

 private:
  Status prepare(const AVFrame* frame);

  int max_width_;
  int max_height_;
  int quarter_turns_;
  std::optional<PictureFilter> filter_;
};

}  // namespace sorvane::engine
