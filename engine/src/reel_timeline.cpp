/*
 * Turns placed clips and optional music into the frames and sound of a reel. plan() derives the
 * output's format and length from the stored clips, and play() builds the sound mix and hands it
 * to play_with_mix together with a callback that fetches pictures by frame number. Behind that
 * callback, ReelPicture finds the clip on screen, reads the source picture due at that moment and
 * runs it through a filter that turns, crops and scales it. Frame numbers must not go backwards,
 * because ReelPicture does not return to a clip it has passed.
 */
#include "reel_timeline.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "mixed_playback.h"
#include "picture_cover.h"
#include "picture_filter.h"
#include "reel_crop.h"
#include "source_picture_reader.h"

namespace sorvane::engine {
namespace {

constexpr AVRational kReelRate{30, 1};

// The reel crop in whole pixels, kept inside the picture.
PixelRect pixel_crop(PictureSize display, std::optional<double> centre) {
  const ReelCrop crop = reel_crop(display.width, display.height, centre);
  PixelRect rect;
  // 607.5 rounds to 608 for a 1920 x 1080 picture. The clamp needs a picture of at least one pixel
  // each way, since its lower bound may not exceed its upper one.
  rect.width = std::clamp(static_cast<int>(std::lround(crop.width)), 1, display.width);
  rect.height = std::clamp(static_cast<int>(std::lround(crop.height)), 1, display.height);
  // The limit uses the rounded width, so rounding cannot push the crop past the edge: with a
  // centre of 1, x = 1312.5 rounds to 1313 and is brought back to 1920 - 608 = 1312.
  rect.x = std::clamp(static_cast<int>(std::lround(crop.x)), 0, display.width - rect.width);
  rect.y = std::clamp(static_cast<int>(std::lround(crop.y)), 0, display.height - rect.height);
  return rect;
}

// The reel's pictures, one output frame at a time. Only the clip on screen
// holds a decoder.
class ReelPicture {
 public:
  ReelPicture(const std::vector<ReelClip>& clips, const AVIOInterruptCB& interrupt)
      : clips_(clips), interrupt_(interrupt) {}

  Result<const AVFrame*> frame(int64_t index) {
    // At 600 ticks a second, frame 60 falls on tick 1200. A clip's end is exclusive, so a clip
    // covering 0 to 1200 has already given way to the next one there, and clips of no length are
    // passed over.
    const MediaTime t{index * kTimescale * kReelRate.den / kReelRate.num};
    while (current_ < clips_.size() && clips_[current_].at + clips_[current_].length <= t) ++current_;
    // Past the last clip the result is a null picture, not an error.
    if (current_ >= clips_.size()) return static_cast<const AVFrame*>(nullptr);
    const ReelClip& clip = clips_[current_];
    if (opened_ != current_) {
      // The old reader goes before the new one is opened, so two decoders are not held at once. If
      // opening fails, opened_ keeps its old value and a further call would try again.
      reader_.reset();
      auto reader = SourcePictureReader::open(clip.path, interrupt_);
      if (!reader.is_ok()) return reader.status();
      reader_ = std::move(reader.value());
      opened_ = current_;
      // Both belong to the previous clip. A picture of the new clip with the same timestamp would
      // otherwise be answered with the old clip's image.
      fill_.reset();
      filled_.reset();
    }
    auto picture = reader_->picture_at(source_instant_of_frame(clip.source_start, clip.at, index, kReelRate));
    if (!picture.is_ok() || picture.value() == nullptr) return picture;
    return cropped(clip, picture.value());
  }

 private:
  Result<const AVFrame*> cropped(const ReelClip& clip, const AVFrame* picture) {
    // A source slower than 30 fps shows a picture twice: crop it once.
    if (filled_ && filled_timestamp_ == picture->best_effort_timestamp)
      return static_cast<const AVFrame*>(filled_.get());
    const PictureShape shape = PictureShape::of(picture);
    // The filter is built for one picture shape, so a source that changes size or format midway
    // needs a new one.
    if (!fill_ || !(fill_->shape() == shape)) {
      const PictureSize display = displayed_size(picture->width, picture->height, clip.quarter_turns);
      auto built = PictureFilter::build(shape, cover_chain(clip.quarter_turns, display,
                                                           pixel_crop(display, clip.crop_centre), kReelWidth,
                                                           kReelHeight));
      if (!built.is_ok()) return built.status();
      fill_.emplace(std::move(built.value()));
    }
    auto filled = fill_->run(picture);
    if (!filled.is_ok()) return filled.status();
    // filled_ keeps ownership; the pointer handed out is good until the next picture is cropped or
    // the clip changes.
    filled_ = std::move(filled.value());
    filled_timestamp_ = picture->best_effort_timestamp;
    return static_cast<const AVFrame*>(filled_.get());
  }

  // Held by reference, so the vector must outlive this object and stay unchanged while it is in
  // use.
  const std::vector<ReelClip>& clips_;
  AVIOInterruptCB interrupt_;
  size_t current_ = 0;
  std::optional<size_t> opened_;
  std::unique_ptr<SourcePictureReader> reader_;
  std::optional<PictureFilter> fill_;
  FramePtr filled_;
  int64_t filled_timestamp_ = AV_NOPTS_VALUE;
};

MediaTime total_length(const std::vector<ReelClip>& clips) {
  MediaTime total{0};
  for (const ReelClip& clip : clips) total = total + clip.length;
  return total;
}

}  // namespace

VideoFormat reel_video_format() { return VideoFormat{kReelWidth, kReelHeight, kReelRate, AVRational{1, 1}}; }

ReelTimeline::ReelTimeline(std::vector<ReelClip> clips, std::optional<BusPiece> music,
                           const AVIOInterruptCB& interrupt)
    : clips_(std::move(clips)), music_(std::move(music)), interrupt_(interrupt) {}

ExportPlan ReelTimeline::plan() const {
  ExportPlan plan;
  plan.video = reel_video_format();
  plan.audio = music_.has_value() ||
               std::any_of(clips_.begin(), clips_.end(), [](const ReelClip& clip) { return clip.has_sound; });
  plan.duration = total_length(clips_);
  return plan;
}

Status ReelTimeline::play(FrameSink& sink) {
  const ExportPlan layout = plan();
  TimelineWriter writer(layout, sink);
  // Clip sound and music play at their recorded levels; the mix holds the
  // sum within full scale.
  std::vector<BusPiece> clip_sound;
  for (const ReelClip& clip : clips_)
    if (clip.has_sound && clip.length.ticks > 0) clip_sound.push_back({clip.path, clip.at, clip.length, clip.source_start});
  std::vector<SoundBus> buses;
  // This bus is added even when no clip has sound; it then holds no pieces.
  buses.emplace_back(std::move(clip_sound), GainEnvelope(1.0), interrupt_);
  if (music_) buses.emplace_back(std::vector<BusPiece>{*music_}, GainEnvelope(1.0), interrupt_);
  SoundMix mix(std::move(buses));
  ReelPicture picture(clips_, interrupt_);
  return play_with_mix(writer, layout.duration, [&](int64_t index) { return picture.frame(index); }, mix);
}

}  // namespace sorvane::engine
