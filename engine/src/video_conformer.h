// Brings a decoded picture to the output's form: its size (scaled to fit,
// centred on black, proportions kept), yuv420p, BT.709 limited range. A
// picture already in that form passes through untouched.
#pragma once

#include "av_handles.h"
#include "export_plan.h"
#include "status.h"

namespace sorvane::engine {

class VideoConformer {
 public:
  explicit VideoConformer(const VideoFormat& output) : output_(output) {}

  // A new reference to the conformed picture; `source` is left as it is.
  Result<FramePtr> conform(const AVFrame* source);

 private:
  struct InputShape {
    int width = 0, height = 0, format = -1;
    int aspect_num = 0, aspect_den = 1;
    bool operator==(const InputShape&) const = default;
  };
  bool passes_through(const AVFrame* source) const;
  Status configure(const InputShape& shape);

  VideoFormat output_;
  InputShape shape_;
  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
};

}  // namespace sorvane::engine
