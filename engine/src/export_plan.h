// What a timeline produces and how the export driver receives it. A timeline
// (the plain sequence, the cinematic render, the 9:16 reels) decides
// picture and sound; the driver only encodes, muxes, reports
// progress and honours a cancel.
#pragma once

#include <optional>

#include "media_time.h"
#include "status.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

namespace sorvane::engine {

// Sound is always delivered in this form: 48 kHz stereo planar float.
inline constexpr int kOutputSampleRate = 48000;

struct VideoFormat {
  int width = 0;
  int height = 0;
  AVRational frame_rate{30, 1};
  AVRational sample_aspect{1, 1};
};

struct ExportPlan {
  std::optional<VideoFormat> video;  // absent: a file with sound only
  bool audio = false;                // false: a file with picture only
  MediaTime duration;
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // A yuv420p picture of the plan's size; pts counts output frames.
  virtual Status video(AVFrame* frame) = 0;
  // 48 kHz stereo planar float samples, any count; pts counts samples.
  virtual Status audio(AVFrame* frame) = 0;
};

class Timeline {
 public:
  virtual ~Timeline() = default;
  virtual ExportPlan plan() const = 0;
  // Delivers every frame of the plan in time order. Stops as soon as the
  // sink answers anything but ok and passes that answer on.
  virtual Status play(FrameSink& sink) = 0;
};

}  // namespace sorvane::engine
