#include "cinematic_render_timeline.h"

#include <algorithm>

#include "cinematic_picture.h"
#include "timeline_writer.h"

namespace sorvane::engine {
namespace {

constexpr int kSoundChunk = 4800;  // 0.1 s

Status mix_until(SoundMix& mix, TimelineWriter& writer, int64_t end) {
  while (writer.next_sample() < end) {
    const int count = static_cast<int>(std::min<int64_t>(kSoundChunk, end - writer.next_sample()));
    auto samples = mix.render(writer.next_sample(), count);
    if (!samples.is_ok()) return samples.status();
    if (Status sent = writer.emit_audio(samples.value().get(), end); !sent.is_ok()) return sent;
  }
  return Status::ok();
}

}  // namespace

CinematicRenderTimeline::CinematicRenderTimeline(CinematicTimeline layout, std::vector<std::string> clip_paths,
                                                 SoundMix mix, const AVIOInterruptCB& interrupt,
                                                 PictureOverlay* overlay)
    : layout_(std::move(layout)),
      clip_paths_(std::move(clip_paths)),
      mix_(std::move(mix)),
      interrupt_(interrupt),
      overlay_(overlay) {}

ExportPlan CinematicRenderTimeline::plan() const {
  ExportPlan plan;
  plan.video = cinematic_video_format();
  plan.audio = true;
  plan.duration = layout_.total;
  return plan;
}

Status CinematicRenderTimeline::play(FrameSink& sink) {
  const ExportPlan layout = plan();
  const AVRational rate = layout.video->frame_rate;
  TimelineWriter writer(layout, sink);
  CinematicPicture picture(layout_, clip_paths_, interrupt_);
  const int64_t frames = first_frame_at_or_after(layout_.total, rate);
  const int64_t samples = first_sample_at_or_after(layout_.total, kOutputSampleRate);
  FramePtr drawn;
  for (int64_t index = 0; index < frames; ++index) {
    auto composed = picture.frame(index);
    if (!composed.is_ok()) return composed.status();
    const AVFrame* shown = composed.value();
    if (overlay_ != nullptr) {
      drawn.reset(av_frame_clone(shown));
      if (!drawn) return Status::failure("Cannot reference a picture");
      if (const int writable = av_frame_make_writable(drawn.get()); writable < 0)
        return av_failure("Cannot copy a picture", writable);
      if (Status drew = overlay_->draw(drawn.get(), MediaTime{index * kTimescale * rate.den / rate.num});
          !drew.is_ok())
        return drew;
      shown = drawn.get();
    }
    if (Status sent = writer.emit_video(shown); !sent.is_ok()) return sent;
    if (Status mixed = mix_until(mix_, writer, std::min(samples, sample_at_frame(index + 1, rate)));
        !mixed.is_ok())
      return mixed;
  }
  return mix_until(mix_, writer, samples);
}

}  // namespace sorvane::engine
