/*
 * Turns decoded frames into stereo planar float at the output rate through one libswresample
 * context that lives across calls. convert() sets the context up on the first frame, and again
 * when the sample rate or channel count changes, then points run() at the wanted samples. run()
 * sizes an output frame, converts into it and trims its length to what came out. The resampler
 * holds some input back, so drain() has to follow the last convert() to collect the tail.
 */
#include "audio_conformer.h"

#include "output_frames.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace sorvane::engine {
namespace {

constexpr int kMaxChannels = 64;  // AV_NUM_DATA_POINTERS reach via extended_data

}  // namespace

Status AudioConformer::configure(const AVFrame* source) {
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, 2);
  AVChannelLayout input_layout{};
  if (const int copied = av_channel_layout_copy(&input_layout, &source->ch_layout); copied < 0)
    return av_failure("Cannot read the sound's channel layout", copied);
  SwrContext* context = nullptr;
  int made = swr_alloc_set_opts2(&context, &stereo, AV_SAMPLE_FMT_FLTP, kOutputSampleRate,
                                 &input_layout, static_cast<AVSampleFormat>(source->format),
                                 source->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&input_layout);
  // The owner takes the context before `made` is tested, so no return below can leak it; `context`
  // stays as a plain alias.
  resampler_.reset(context);
  if (made < 0) return av_failure("Cannot set up the sound converter", made);
  if (source->ch_layout.nb_channels == 1) {
    // The converter's own mono-to-stereo mix lowers each side by 3 dB (and
    // ignores the centre level for a mono input); copy the channel instead.
    const double mono_to_both_sides[] = {1.0, 1.0};
    // The matrix has to be set before swr_init, which builds the mix from it. The stride of 1 is
    // the single input channel per output row.
    made = swr_set_matrix(context, mono_to_both_sides, 1);
    if (made < 0) return av_failure("Cannot set up the sound converter", made);
  }
  made = swr_init(context);
  if (made < 0) return av_failure("Cannot set up the sound converter", made);
  input_rate_ = source->sample_rate;
  input_channels_ = source->ch_layout.nb_channels;
  return Status::ok();
}

Result<FramePtr> AudioConformer::run(const uint8_t** input, int count) {
  // An upper bound that includes delayed samples: 1,024 samples at 44,100 Hz come to about 1,115
  // at 48,000 Hz, plus what was held back.
  const int room = swr_get_out_samples(resampler_.get(), count);
  auto allocated = allocate_output_sound(std::max(room, 1));
  if (!allocated.is_ok()) return allocated.status();
  FramePtr output = std::move(allocated.value());
  if (room <= 0) {
    output->nb_samples = 0;
    return output;
  }
  const int converted = swr_convert(resampler_.get(), output->extended_data, output->nb_samples,
                                    input, count);
  if (converted < 0) return av_failure("Cannot convert sound", converted);
  output->nb_samples = converted;
  return output;
}

Result<FramePtr> AudioConformer::convert(const AVFrame* source, int first_sample) {
  if (!resampler_ || source->sample_rate != input_rate_ ||
      source->ch_layout.nb_channels != input_channels_) {
    if (Status configured = configure(source); !configured.is_ok()) return configured;
  }
  const auto format = static_cast<AVSampleFormat>(source->format);
  const int channels = source->ch_layout.nb_channels;
  if (channels > kMaxChannels) return Status::failure("Too many sound channels");
  const int bytes = av_get_bytes_per_sample(format);
  const uint8_t* planes[kMaxChannels];
  const bool planar = av_sample_fmt_is_planar(format);
  // Interleaved sound has one plane whose step spans all channels: skipping 100 samples of 16-bit
  // stereo moves 400 bytes, while planar sound moves 200 in each plane.
  for (int c = 0; c < (planar ? channels : 1); ++c)
    planes[c] = source->extended_data[c] + static_cast<size_t>(first_sample) * bytes * (planar ? 1 : channels);
  return run(planes, source->nb_samples - first_sample);
}

Result<FramePtr> AudioConformer::drain() {
  if (!resampler_) {
    FramePtr empty = make_frame();
    if (!empty) return Status::failure("Cannot allocate a sound frame");
    return empty;
  }
  // Null input with a count of zero makes swr_convert flush its delay.
  return run(nullptr, 0);
}

}  // namespace sorvane::engine
