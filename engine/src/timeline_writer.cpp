/*
 * Places pictures and sound on the output timeline through two counters, one for frames and one
 * for samples. Everything sent passes through emit_video or emit_audio, which stamp it with the
 * counter and advance it, so timestamps run without gaps. The fill methods repeat one cached black
 * picture or silent chunk through the same path.
 */
#include "timeline_writer.h"

#include "output_frames.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace sorvane::engine {
namespace {

constexpr int kSilenceChunk = 4800;  // 0.1 s

// Adding the denominator minus one rounds up: 7 / 3 becomes 9 / 3 = 3.
int64_t ceil_div(int64_t numerator, int64_t denominator) {
  return (numerator + denominator - 1) / denominator;  // non-negative operands only
}

void tag_output_picture(AVFrame* frame) {
  frame->color_range = AVCOL_RANGE_MPEG;
  frame->color_primaries = AVCOL_PRI_BT709;
  frame->color_trc = AVCOL_TRC_BT709;
  frame->colorspace = AVCOL_SPC_BT709;
}

}  // namespace

int64_t frame_at_sample(int64_t sample, AVRational fps) {
  return ceil_div(sample * fps.num, int64_t{kOutputSampleRate} * fps.den);
}

// At 30000/1001 fps and 48000 samples per second, frame 1 falls at 1601.6, so the answer is 1602.
int64_t sample_at_frame(int64_t frame, AVRational fps) {
  return ceil_div(frame * kOutputSampleRate * fps.den, fps.num);
}

Status TimelineWriter::emit_video(const AVFrame* picture) {
  // The clone shares the pixels but has its own properties, so one cached picture can be sent
  // repeatedly under different timestamps.
  FramePtr frame(av_frame_clone(picture));
  if (!frame) return Status::failure("Cannot reference a picture");
  frame->pts = next_frame_++;
  frame->sample_aspect_ratio = plan_.video->sample_aspect;
  tag_output_picture(frame.get());
  return sink_.video(frame.get());
}

Status TimelineWriter::emit_audio(AVFrame* samples, int64_t limit) {
  const int64_t room = limit - next_sample_;
  if (room <= 0 || samples->nb_samples <= 0) return Status::ok();
  // With next_sample_ at 4000 and a limit of 4800, a 1024-sample frame is cut to 800; the rest is
  // not sent.
  samples->nb_samples = static_cast<int>(std::min<int64_t>(samples->nb_samples, room));
  samples->pts = next_sample_;
  next_sample_ += samples->nb_samples;
  return sink_.audio(samples);
}

Status TimelineWriter::black_until(int64_t end) {
  if (next_frame_ >= end) return Status::ok();
  if (!black_) {
    auto allocated = allocate_output_picture(*plan_.video);
    if (!allocated.is_ok()) return allocated.status();
    black_ = std::move(allocated.value());
    const ptrdiff_t linesizes[4] = {black_->linesize[0], black_->linesize[1], black_->linesize[2], 0};
    // Limited-range black is not all zero bytes, so libav fills the planes.
    av_image_fill_black(black_->data, linesizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG,
                        black_->width, black_->height);
  }
  while (next_frame_ < end) {
    if (Status sent = emit_video(black_.get()); !sent.is_ok()) return sent;
  }
  return Status::ok();
}

Status TimelineWriter::silence_until(int64_t end) {
  if (!silence_) {
    auto allocated = allocate_output_sound(kSilenceChunk);
    if (!allocated.is_ok()) return allocated.status();
    silence_ = std::move(allocated.value());
    for (int c = 0; c < 2; ++c)
      std::memset(silence_->extended_data[c], 0, sizeof(float) * kSilenceChunk);
  }
  while (next_sample_ < end) {
    // emit_audio may have shortened the shared frame on an earlier call, so its full length is
    // restored each time.
    silence_->nb_samples = kSilenceChunk;
    if (Status sent = emit_audio(silence_.get(), end); !sent.is_ok()) return sent;
  }
  return Status::ok();
}

}  // namespace sorvane::engine
