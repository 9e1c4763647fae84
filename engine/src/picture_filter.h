// A libavfilter chain with one picture in and one picture out, built for
// pictures of one shape. Every picture conversion of the engine (fitting
// into an export, thumbnails) runs through one of these.
#pragma once

#include <string>

#include "av_handles.h"
#include "status.h"

namespace sorvane::engine {

// What a chain is built for: a picture's size, pixel format and pixel aspect.
struct PictureShape {
  int width = 0, height = 0, format = -1;
  int aspect_num = 0, aspect_den = 1;
  static PictureShape of(const AVFrame* picture);
  bool operator==(const PictureShape&) const = default;
};

class PictureFilter {
 public:
  // `chain` is filter text such as "scale=320:240,format=yuv420p";
  // `threads` 0 lets libav choose.
  static Result<PictureFilter> build(const PictureShape& shape, const std::string& chain,
                                     int threads = 0);

  const PictureShape& shape() const { return shape_; }

  // The filtered picture for `input`, which must have the built shape.
  Result<FramePtr> run(const AVFrame* input);

 private:
  PictureShape shape_;
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
};

}  // namespace sorvane::engine
