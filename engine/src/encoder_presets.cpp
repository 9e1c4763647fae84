/*
 * Opens the video and audio encoders for an export. Both go through open_encoder, which finds the
 * encoder by name, allocates a context, lets the caller's callback fill it in and only then opens
 * it, because libav reads these settings at opening. A step that fails returns a status, and the
 * owning pointer releases the context.
 */
#include "encoder_presets.h"

#include <functional>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace sorvane::engine {
namespace {

constexpr int kAudioBitRate = 256'000;

struct VideoPreset {
  const char* encoder;
  const char* crf;
};
constexpr VideoPreset kH264{"libx264", "18"};
constexpr VideoPreset kHevc{"libx265", "22"};

Result<CodecContextPtr> open_encoder(const char* name, AVDictionary** options,
                                     const std::function<void(AVCodecContext*)>& configure) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) return Status::failure(std::string("Encoder ") + name + " is not available");
  CodecContextPtr context(avcodec_alloc_context3(codec));
  if (!context) return Status::failure(std::string("Cannot allocate the encoder ") + name);
  configure(context.get());
  const int opened = avcodec_open2(context.get(), codec, options);
  if (opened < 0) return av_failure(std::string("Cannot open the encoder ") + name, opened);
  return context;
}

}  // namespace

Result<CodecContextPtr> open_video_encoder(const VideoFormat& format, bool use_hevc,
                                           bool needs_global_header) {
  const VideoPreset& preset = use_hevc ? kHevc : kH264;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "medium", 0);
  av_dict_set(&options, "crf", preset.crf, 0);
  // x265 writes its banner and statistics straight to stderr otherwise.
  if (use_hevc) av_dict_set(&options, "x265-params", "log-level=error", 0);
  auto result = open_encoder(preset.encoder, &options, [&](AVCodecContext* c) {
    c->width = format.width;
    c->height = format.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->framerate = format.frame_rate;
    // The inverse of the frame rate makes one tick one frame: 30 frames per second gives 1/30.
    c->time_base = av_inv_q(format.frame_rate);
    c->sample_aspect_ratio = format.sample_aspect;
    c->color_range = AVCOL_RANGE_MPEG;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->thread_count = 0;  // libav picks one per core
    if (use_hevc) c->codec_tag = MKTAG('h', 'v', 'c', '1');  // plays in Apple players
    // Some containers, MP4 among them, keep the codec's setup data in the file header instead of
    // the stream, and the flag has to be set before opening.
    if (needs_global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  });
  // avcodec_open2 leaves the options it did not use in the dictionary, and an earlier failure
  // leaves all of them, so it is freed on every outcome.
  av_dict_free(&options);
  return result;
}

Result<CodecContextPtr> open_audio_encoder(bool needs_global_header) {
  return open_encoder("aac", nullptr, [&](AVCodecContext* c) {
    c->sample_rate = kOutputSampleRate;
    // Planar float is the sample format libav's own AAC encoder takes.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = kAudioBitRate;
    // One tick is one sample, so timestamps count samples.
    c->time_base = AVRational{1, kOutputSampleRate};
    if (needs_global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  });
}

}  // namespace sorvane::engine
