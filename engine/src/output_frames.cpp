/*
 * Allocates frames whose format fields are filled in first, because av_frame_get_buffer sizes the
 * planes from them. A failure returns a status, and the frame handle frees the frame.
 */
#include "output_frames.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace sorvane::engine {

Result<FramePtr> allocate_output_sound(int samples) {
  FramePtr frame = make_frame();
  if (!frame) return Status::failure("Cannot allocate a sound frame");
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->sample_rate = kOutputSampleRate;
  frame->nb_samples = samples;
  av_channel_layout_default(&frame->ch_layout, 2);
  if (const int got = av_frame_get_buffer(frame.get(), 0); got < 0)
    return av_failure("Cannot allocate a sound frame", got);
  return frame;
}

Result<FramePtr> allocate_output_picture(const VideoFormat& format) {
  FramePtr frame = make_frame();
  if (!frame) return Status::failure("Cannot allocate a picture");
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = format.width;
  frame->height = format.height;
  // An alignment of 0 lets libav choose, so rows may be padded and code that writes them must step
  // by linesize, not by width.
  if (const int got = av_frame_get_buffer(frame.get(), 0); got < 0)
    return av_failure("Cannot allocate a picture", got);
  return frame;
}

}  // namespace sorvane::engine
