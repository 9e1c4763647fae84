// Plays one range of one source onto the output timeline, frame-accurately:
// output frame n shows the last source frame due at its instant (the range
// start plus n's offset), and the sound is cut to the sample. Where the
// source has no picture or no sound, or ends a little early, the stretch is
// filled (the last picture held, else black; silence); a source whose
// pictures stop well before the range's end has run out and fails the play.
#pragma once

#include <optional>

#include "audio_conformer.h"
#include "media_time.h"
#include "source_clip.h"
#include "stream_decoder.h"
#include "timeline_writer.h"
#include "video_conformer.h"

namespace sorvane::engine {

struct Segment {
  SourceClip* clip;
  MediaTime source_start;
  MediaTime duration;
};

class SegmentPlayer {
 public:
  SegmentPlayer(const Segment& segment, MediaTime timeline_start, TimelineWriter& writer);
  Status play();

 private:
  bool finished_reading() const;
  Status read_until_done();
  Status on_video(AVFrame* frame);
  Status on_audio(AVFrame* frame);
  Status emit_held_picture();
  Status keep_streams_level();
  Status finish();

  Segment segment_;
  MediaTime timeline_start_;
  TimelineWriter& writer_;
  const ExportPlan& plan_;
  bool want_video_;
  bool want_audio_;
  int64_t frame_end_ = 0;
  int64_t sample_end_ = 0;

  std::optional<StreamDecoder> video_decoder_;
  std::optional<StreamDecoder> audio_decoder_;
  std::optional<VideoConformer> video_conformer_;
  AudioConformer audio_conformer_;
  FramePtr held_;            // the source picture that serves the next output frame
  FramePtr held_conformed_;  // held_ in output form, made when first needed
  bool video_done_ = false;
  bool audio_started_ = false;
  bool audio_done_ = false;
};

}  // namespace sorvane::engine
