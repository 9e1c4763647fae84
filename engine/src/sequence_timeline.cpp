/*
 * Keeps a list of source ranges and plays them one after another into a single TimelineWriter.
 * append() stores a range together with its clip, plan() derives the output layout from what is
 * stored, and play() computes that plan first, builds the writer from it and runs a SegmentPlayer
 * for each non-empty range at a moving cursor. The first range that fails ends the play, and its
 * status is returned.
 */
#include "sequence_timeline.h"

#include "timeline_writer.h"

namespace sorvane::engine {
namespace {

constexpr AVRational kFallbackFrameRate{30, 1};
constexpr double kMaxFrameRate = 240.0;
constexpr int kMaxFrameRateDenominator = 100'000;  // keeps exact frame instants in range

// The sign checks come first because av_q2d divides by den; FFmpeg's 0/0 for an unknown rate stops
// there.
bool usable_rate(AVRational rate) {
  return rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0 && av_q2d(rate) <= kMaxFrameRate;
}

AVRational output_frame_rate(const AVStream* stream) {
  AVRational rate = usable_rate(stream->avg_frame_rate) ? stream->avg_frame_rate
                    : usable_rate(stream->r_frame_rate) ? stream->r_frame_rate
                                                        : kFallbackFrameRate;
  // 30000/1001 passes unchanged; a fraction with larger terms becomes the nearest one within the
  // limit.
  av_reduce(&rate.num, &rate.den, rate.num, rate.den, kMaxFrameRateDenominator);
  return rate;
}

VideoFormat output_video_format(const AVStream* stream) {
  const AVCodecParameters* p = stream->codecpar;
  VideoFormat format;
  // 4:2:0 needs even sizes.
  format.width = std::max(2, p->width & ~1);
  // Clearing the lowest bit rounds down, 1081 to 1080, and the floor of 2 keeps a side of 1 from
  // becoming 0.
  format.height = std::max(2, p->height & ~1);
  format.frame_rate = output_frame_rate(stream);
  if (p->sample_aspect_ratio.num > 0 && p->sample_aspect_ratio.den > 0)
    format.sample_aspect = p->sample_aspect_ratio;
  return format;
}

}  // namespace

void SequenceTimeline::append(std::unique_ptr<SourceClip> clip, MediaTime source_start,
                              MediaTime duration) {
  // The raw pointer is taken before the move below empties `clip`. It stays valid while clips_
  // grows, because the vector moves the owning pointers, not the clips.
  segments_.push_back(Segment{clip.get(), source_start, duration});
  clips_.push_back(std::move(clip));
}

ExportPlan SequenceTimeline::plan() const {
  ExportPlan plan;
  for (const Segment& segment : segments_) {
    if (!plan.video && segment.clip->video() != nullptr)
      plan.video = output_video_format(segment.clip->video());
    plan.audio = plan.audio || segment.clip->audio() != nullptr;
    plan.duration = plan.duration + segment.duration;
  }
  return plan;
}

Status SequenceTimeline::play(FrameSink& sink) {
  const ExportPlan layout = plan();
  TimelineWriter writer(layout, sink);
  MediaTime cursor{0};
  for (const Segment& segment : segments_) {
    if (segment.duration.ticks > 0) {
      SegmentPlayer player(segment, cursor, writer);
      if (Status played = player.play(); !played.is_ok()) return played;
    }
    // Advancing by the asked duration, the same sum plan() makes, keeps the end of the last range
    // equal to the planned duration.
    cursor = cursor + segment.duration;
  }
  return Status::ok();
}

}  // namespace sorvane::engine
