/*
 * Walks the output frame by frame: it emits the picture or black, then renders sound up to where
 * the next picture begins. The writer's sample position marks how far the sound has come, so
 * mix_until resumes where it last stopped. The first failing status ends playback and is returned
 * unchanged.
 */
#include "mixed_playback.h"

#include <algorithm>

namespace sorvane::engine {
namespace {

constexpr int kSoundChunk = 4800;  // 0.1 s

Status mix_until(SoundMix& mix, TimelineWriter& writer, int64_t end) {
  if (!writer.plan().audio) return Status::ok();
  while (writer.next_sample() < end) {
    const int count = static_cast<int>(std::min<int64_t>(kSoundChunk, end - writer.next_sample()));
    auto samples = mix.render(writer.next_sample(), count);
    if (!samples.is_ok()) return samples.status();
    if (Status sent = writer.emit_audio(samples.value().get(), end); !sent.is_ok()) return sent;
  }
  return Status::ok();
}

}  // namespace

Status play_with_mix(TimelineWriter& writer, MediaTime total, const PictureSource& picture, SoundMix& mix) {
  const AVRational rate = writer.plan().video->frame_rate;
  const int64_t frames = first_frame_at_or_after(total, rate);
  const int64_t samples = first_sample_at_or_after(total, kOutputSampleRate);
  for (int64_t index = 0; index < frames; ++index) {
    auto shown = picture(index);
    if (!shown.is_ok()) return shown.status();
    const Status sent = shown.value() == nullptr ? writer.black_until(index + 1) : writer.emit_video(shown.value());
    if (!sent.is_ok()) return sent;
    // The cap matters when the last frame outlasts the total: 606 ticks at 30 fps give 31 frames,
    // which span 49600 samples, but only 48480 samples of sound.
    if (Status mixed = mix_until(mix, writer, std::min(samples, sample_at_frame(index + 1, rate))); !mixed.is_ok())
      return mixed;
  }
  return mix_until(mix, writer, samples);
}

}  // namespace sorvane::engine
