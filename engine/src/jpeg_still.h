// Upright JPEG stills of decoded frames, fitted into a square box: the
// picture is turned as it is displayed, scaled down (never up) with its
// proportions kept, and encoded by turbojpeg from full-range 4:2:0.
#pragma once

#include <cstddef>
#include <optional>

#include "av_handles.h"
#include "image_handles.h"
#include "picture_filter.h"
#include "status.h"

namespace sorvane::engine {

struct JpegBytes {
  TurboJpegBufferPtr data;
  size_t size = 0;
};

class JpegStillMaker {
 public:
  // `max_size` 0 or less: no box. `quality` 1..100.
  JpegStillMaker(int max_size, int quarter_turns, int quality)
      : max_size_(max_size), quarter_turns_(quarter_turns), quality_(quality) {}

  Result<JpegBytes> make(const AVFrame* frame);

 private:
  Status prepare(const AVFrame* frame);

  int max_size_;
  int quarter_turns_;
  int quality_;
  std::optional<PictureFilter> filter_;
  TurboJpegPtr encoder_;
};

}  // namespace sorvane::engine
