// Brings a decoded picture to the output's form: its size (scaled to fit,
// centred on black, proportions kept), yuv420p, BT.709 limited range. A
// picture already in that form passes through untouched.
#pragma once

#include <optional>

#include "av_handles.h"
#include "export_plan.h"
#include "picture_filter.h"
#include "status.h"

namespace sorvane::engine {

class VideoConformer {
 public:
  explicit VideoConformer(const VideoFormat& output) : output_(output) {}

  // A new reference to the conformed picture; `source` is left as it is.
  Result<FramePtr> conform(const AVFrame* source);

 private:
  bool passes_through(const AVFrame* source) const;

  VideoFormat output_;
  std::optional<PictureFilter> filter_;
};

}  // namespace sorvane::engine
