// The output side of a timeline: where the next frame and the next sample
// go, stamping them in order, and black pictures and silence for stretches
// that no source fills.
#pragma once

#include <cstdint>

#include "av_handles.h"
#include "export_plan.h"

namespace sorvane::engine {

class TimelineWriter {
 public:
  TimelineWriter(const ExportPlan& plan, FrameSink& sink) : plan_(plan), sink_(sink) {}

  const ExportPlan& plan() const { return plan_; }
  int64_t next_frame() const { return next_frame_; }
  int64_t next_sample() const { return next_sample_; }

  // Sends `picture` (already conformed) as the next output frame.
  Status emit_video(const AVFrame* picture);
  // Sends the samples of `samples`, at most up to sample index `limit`.
  Status emit_audio(AVFrame* samples, int64_t limit);
  // Black frames up to (not including) frame index `end`.
  Status black_until(int64_t end);
  // Silence up to (not including) sample index `end`.
  Status silence_until(int64_t end);

 private:
  const ExportPlan& plan_;
  FrameSink& sink_;
  int64_t next_frame_ = 0;
  int64_t next_sample_ = 0;
  FramePtr black_;
  FramePtr silence_;
};

// Index of the first output frame at or after output sample `sample`.
int64_t frame_at_sample(int64_t sample, AVRational fps);
// Index of the first output sample at or after output frame `frame`.
int64_t sample_at_frame(int64_t frame, AVRational fps);

}  // namespace sorvane::engine
