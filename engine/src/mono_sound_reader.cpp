/*
 * Decodes one audio stream, trims the decoded frames to the wanted start and resamples them to
 * mono float for the sink. Packets go to the decoder, whose frames reach on_frame; that drops or
 * cuts what lies before the start and passes the rest to MonoConverter. The converter counts down
 * the samples still wanted, and its full() ends the read loop, so the end of the range is set by a
 * count, not by timestamps.
 */
#include "mono_sound_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "stream_decoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace sorvane::engine {
namespace {

// Reading starts this much early so the decoder has settled at the start.
constexpr double kPrerollSeconds = 0.1;

// Resamples frames to mono and stops delivering once the wanted number of output samples is
// reached. It keeps only a reference to the sink, so the sink must outlive it.
class MonoConverter {
 public:
  MonoConverter(int rate, int64_t wanted, const MonoSoundSink& sink)
      : rate_(rate), remaining_(wanted), sink_(sink) {}

  // The resampler is set up from the first frame that arrives here, because the layout, format and
  // rate are taken from decoded sound.
  Status convert(const AVFrame* frame, int first_sample) {
    if (!resampler_) {
      if (Status made = configure(frame); !made.is_ok()) return made;
    }
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const int bytes = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format);
    // Planar sound has one pointer per channel, packed sound a single one for all. Skipping 384
    // samples of 16-bit stereo moves each planar pointer by 768 bytes, but the packed one by 1536.
    std::vector<const uint8_t*> planes(planar ? channels : 1);
    for (size_t c = 0; c < planes.size(); ++c)
      planes[c] = frame->extended_data[c] +
                  static_cast<size_t>(first_sample) * bytes * (planar ? 1 : channels);
    return run(planes.data(), frame->nb_samples - first_sample);
  }

  // Without a resampler no frame was ever converted, so nothing is held back.
  Status drain() { return resampler_ ? run(nullptr, 0) : Status::ok(); }
  bool full() const { return remaining_ <= 0; }

 private:
  Status configure(const AVFrame* frame) {
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    // Must start zeroed, since av_channel_layout_copy first releases whatever the destination
    // holds.
    AVChannelLayout input_layout{};
    if (const int copied = av_channel_layout_copy(&input_layout, &frame->ch_layout); copied < 0)
      return av_failure("Cannot read the sound's channel layout", copied);
    SwrContext* context = nullptr;
    int made = swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, rate_, &input_layout,
                                   static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                   0, nullptr);
    av_channel_layout_uninit(&input_layout);
    // Ownership is taken before the result is checked, so each later return frees the context.
    resampler_.reset(context);
    if (made < 0) return av_failure("Cannot set up the sound converter", made);
    // Mix to the average of the channels, never above full scale.
    av_opt_set_double(context, "rematrix_maxval", 1.0, 0);
    made = swr_init(context);
    if (made < 0) return av_failure("Cannot set up the sound converter", made);
    return Status::ok();
  }

  Status run(const uint8_t** input, int count) {
    // An upper bound that includes samples the resampler still holds from earlier calls;
    // swr_convert reports how many really came out.
    const int room = swr_get_out_samples(resampler_.get(), count);
    if (room <= 0) return Status::ok();
    out_.resize(static_cast<size_t>(room));
    uint8_t* output[1] = {reinterpret_cast<uint8_t*>(out_.data())};
    const int converted = swr_convert(resampler_.get(), output, room, input, count);
    if (converted < 0) return av_failure("Cannot convert sound", converted);
    // Cuts the last chunk to the quota: with 100 samples remaining and 512 converted, 100 go to
    // the sink and full() becomes true.
    const auto kept = static_cast<size_t>(std::min<int64_t>(converted, remaining_));
    remaining_ -= static_cast<int64_t>(kept);
    // The buffer is reused by the next run, so the sink must use or copy the samples before it
    // returns.
    if (kept > 0) sink_(out_.data(), kept);
    return Status::ok();
  }

  int rate_;
  int64_t remaining_;
  const MonoSoundSink& sink_;
  ResamplerPtr resampler_;
  std::vector<float> out_;
};

}  // namespace

Status read_mono_sound(SourceClip& clip, double start, double end, int rate,
                       const MonoSoundSink& sink) {
  AVStream* stream = clip.audio();
  auto decoder = StreamDecoder::open(stream, clip.path());
  if (!decoder.is_ok()) return decoder.status();
  // Lets the demuxer drop packets of the other streams. The setting stays on the clip's format
  // context after this function returns.
  for (unsigned i = 0; i < clip.format()->nb_streams; ++i)
    if (clip.format()->streams[i] != stream) clip.format()->streams[i]->discard = AVDISCARD_ALL;
  if (start > kPrerollSeconds)
    static_cast<void>(clip.seek_before(media_time_from_seconds(start - kPrerollSeconds)));

  MonoConverter converter(rate, std::llround((end - start) * rate), sink);
  const int source_rate = stream->codecpar->sample_rate;
  // Counted at the source's rate, before resampling, while the converter's quota counts samples at
  // the output rate.
  const int64_t first_wanted = std::llround(start * source_rate);
  int64_t next_position = 0;  // for frames without a timestamp
  bool started = false;
  auto on_frame = [&](AVFrame* frame) {
    if (converter.full()) return Status::ok();
    int64_t position = next_position;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
      position = timestamp_to_samples(clip.relative(stream, frame->best_effort_timestamp),
                                      stream->time_base, frame->sample_rate);
    next_position = position + frame->nb_samples;
    int skip = 0;
    if (!started) {
      // With 48000 as the first wanted sample, a 1024-sample frame at 47500 ends at 48524, so 500
      // samples are skipped and 524 converted. A frame that ends exactly at 48000 is dropped
      // whole. Once started, later frames are passed on uncut.
      if (position + frame->nb_samples <= first_wanted) return Status::ok();
      skip = static_cast<int>(std::max<int64_t>(first_wanted - position, 0));
      started = true;
    }
    return converter.convert(frame, skip);
  };

  PacketPtr packet = make_packet();
  if (!packet) return Status::failure("Cannot allocate a packet");
  while (!converter.full()) {
    if (av_read_frame(clip.format(), packet.get()) < 0) break;
    Status decoded = Status::ok();
    if (packet->stream_index == stream->index) decoded = decoder.value().decode(packet.get(), on_frame);
    av_packet_unref(packet.get());
    if (!decoded.is_ok()) return Status::ok();  // measured as far as it played
  }
  // At the end of the file the decoder must give up its last frames before the resampler is
  // drained, or their samples would come after the drain. A full quota makes both steps needless.
  if (!converter.full() && decoder.value().decode(nullptr, on_frame).is_ok())
    static_cast<void>(converter.drain());
  return Status::ok();
}

}  // namespace sorvane::engine
