// One source file of a timeline: its container, opened once, and the first
// video and first sound stream (other streams, cover art and telemetry, are
// ignored). Source time 0 is the container's own start.
#pragma once

#include <memory>
#include <string>

#include "av_handles.h"
#include "media_time.h"
#include "status.h"

namespace sorvane::engine {

// How far short of an asked time a source's pictures may stop: a last frame
// or a sound track a little longer than the picture is normal.
inline constexpr double kRunOutSlackSeconds = 0.5;

class SourceClip {
 public:
  // `interrupt` (an export's cancel) stops a blocked read; analyses that
  // cannot be cancelled pass none. `max_pixels` above 0 refuses larger
  // pictures before any is decoded (images from outside).
  static Result<std::unique_ptr<SourceClip>> open(const std::string& path,
                                                  const AVIOInterruptCB& interrupt = {},
                                                  int64_t max_pixels = 0);

  const std::string& path() const { return path_; }
  AVFormatContext* format() const { return format_.get(); }
  AVStream* video() const { return video_; }  // null: no picture
  AVStream* audio() const { return audio_; }  // null: no sound
  // The container's length, or a negative time when it does not say.
  MediaTime duration() const { return duration_; }
  // The same length in seconds, unrounded; negative when unknown.
  double duration_seconds() const;
  // A stream timestamp relative to source time 0.
  int64_t relative(const AVStream* stream, int64_t timestamp) const;
  // Positions the reader at or before `source_time` on every stream.
  Status seek_before(MediaTime source_time);

  // When the picture `frame` of the video stream stops showing, in seconds
  // of source time: its time plus its duration (or one frame of the
  // stream's rate when it carries none).
  double picture_end_seconds(const AVFrame* frame) const;

  // Fails when the source's pictures, which end at `ends_seconds`, stop
  // more than kRunOutSlackSeconds short of the source time `wanted_seconds` a
  // render asks of it: a recording cut off before its header's length.
  Status check_not_run_out(double ends_seconds, double wanted_seconds) const;

 private:
  SourceClip() = default;
  std::string path_;
  InputFormatPtr format_;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  int64_t origin_ = 0;  // AV_TIME_BASE units
  MediaTime duration_{-1};
};

}  // namespace sorvane::engine
