/*
 * Wraps libav's send and receive calls so that one packet goes in and each resulting frame reaches
 * a callback. open builds the context fully before handing it out, and decode empties the decoder
 * on every successful call, leaving it ready for the next packet.
 */
#include "stream_decoder.h"

namespace sorvane::engine {

Result<StreamDecoder> StreamDecoder::open(const AVStream* stream, const std::string& path,
                                         int64_t max_pixels) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return Status::failure("No decoder for a stream of " + path);
  StreamDecoder decoder;
  decoder.path_ = path;
  decoder.context_.reset(avcodec_alloc_context3(codec));
  decoder.frame_ = make_frame();
  if (!decoder.context_ || !decoder.frame_)
    return Status::failure("Cannot allocate a decoder for " + path);
  if (const int copied = avcodec_parameters_to_context(decoder.context_.get(), stream->codecpar);
      copied < 0)
    return av_failure("Cannot set up the decoder for " + path, copied);
  // Must be set before opening, so the decoder can interpret packet timestamps.
  decoder.context_->pkt_timebase = stream->time_base;
  if (max_pixels > 0) decoder.context_->max_pixels = max_pixels;
  // Zero lets libav choose the number of threads.
  decoder.context_->thread_count = 0;
  decoder.context_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (const int opened = avcodec_open2(decoder.context_.get(), codec, nullptr); opened < 0)
    return av_failure("Cannot open the decoder for " + path, opened);
  return decoder;
}

Status StreamDecoder::decode(const AVPacket* packet, const FrameHandler& handle) {
  const int sent = avcodec_send_packet(context_.get(), packet);
  if (sent == AVERROR_INVALIDDATA) return Status::ok();
  // End of file here means the decoder is already draining; the loop below still collects what is
  // left.
  if (sent < 0 && sent != AVERROR_EOF) return av_failure("Cannot decode " + path_, sent);
  for (;;) {
    const int got = avcodec_receive_frame(context_.get(), frame_.get());
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return Status::ok();
    if (got == AVERROR_INVALIDDATA) continue;
    if (got < 0) return av_failure("Cannot decode " + path_, got);
    Status handled = handle(frame_.get());
    // The single frame is reused, so a handler must move or reference what it wants to keep.
    av_frame_unref(frame_.get());
    if (!handled.is_ok()) return handled;
  }
}

}  // namespace sorvane::engine
