// Pictures of one video file at chosen times: the decoded frame nearest each
// time, for thumbnails, filmstrips and QR scans. Times asked in ascending
// order go on decoding from where the last one stopped and seek only when a
// keyframe lies between, so a filmstrip costs about one pass over the clip.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "av_handles.h"
#include "media_time.h"
#include "source_clip.h"
#include "status.h"
#include "stream_decoder.h"

namespace sorvane::engine {

class FrameGrabber {
 public:
  // Fails when the file cannot be opened; one without pictures opens, and
  // every request for a frame fails.
  static Result<std::unique_ptr<FrameGrabber>> open(const std::string& path);

  const SourceClip& clip() const { return *clip_; }
  // Quarter turns clockwise that show the pictures upright.
  int quarter_turns() const { return quarter_turns_; }

  // The frame whose time is nearest `time` (source time) if it lies within
  // `tolerance` of it; otherwise a failure that says so.
  Result<FramePtr> nearest(MediaTime time, MediaTime tolerance);

 private:
  FrameGrabber() = default;
  void seek_to(int64_t target);
  bool keyframe_between(int64_t after, int64_t target) const;
  // The next decoded frame in display order; null at the end of the stream.
  Result<FramePtr> next_frame();
  int64_t time_of(const AVFrame* frame) const;

  std::unique_ptr<SourceClip> clip_;
  AVStream* stream_ = nullptr;
  std::optional<StreamDecoder> decoder_;
  int quarter_turns_ = 0;
  std::deque<FramePtr> decoded_;
  FramePtr before_;  // latest frame at or before the last target
  FramePtr after_;   // first frame past it, already decoded
  bool positioned_ = false;
  bool at_end_ = false;
};

}  // namespace sorvane::engine
