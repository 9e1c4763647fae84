/*
 * Turns a laid-out edit into pictures and sound for the export driver. Playback asks a callback
 * for the picture at each index; the callback composes it and, when an overlay was given, draws
 * over a private copy. The overlay is held by plain pointer and not owned, so it must outlive this
 * object.
 */
#include "cinematic_render_timeline.h"

#include "cinematic_picture.h"
#include "mixed_playback.h"

namespace sorvane::engine {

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
  FramePtr drawn;
  auto picture_of = [&](int64_t index) -> Result<const AVFrame*> {
    auto composed = picture.frame(index);
    if (!composed.is_ok() || overlay_ == nullptr) return composed;
    // The clone shares its pixels with the composed picture, so it is made writable, which copies
    // them, before drawing. Without that the overlay would mark the composer's own frame. The copy
    // is kept outside the callback so the returned pointer stays valid until the next call.
    drawn.reset(av_frame_clone(composed.value()));
    if (!drawn) return Status::failure("Cannot reference a picture");
    if (const int writable = av_frame_make_writable(drawn.get()); writable < 0)
      return av_failure("Cannot copy a picture", writable);
    // Multiplying before dividing keeps the time exact: at 30 frames per second, index 45 is 45 *
    // 600 * 1 / 30 = 900 ticks, or 1.5 s.
    if (Status drew = overlay_->draw(drawn.get(), MediaTime{index * kTimescale * rate.den / rate.num});
        !drew.is_ok())
      return drew;
    return static_cast<const AVFrame*>(drawn.get());
  };
  return play_with_mix(writer, layout_.total, picture_of, mix_);
}

}  // namespace sorvane::engine
