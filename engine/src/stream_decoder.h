// A decoder for one source stream; multi-threaded where the codec allows.
#pragma once

#include <functional>
#include <string>

#include "av_handles.h"
#include "status.h"

namespace sorvane::engine {

class StreamDecoder {
 public:
  using FrameHandler = std::function<Status(AVFrame*)>;

  // `max_pixels` above 0 refuses larger pictures before they are decoded.
  static Result<StreamDecoder> open(const AVStream* stream, const std::string& path,
                                    int64_t max_pixels = 0);

  // Decodes the packet (null: end of stream, drains the decoder) and hands
  // every frame it yields to `handle`. A damaged packet is skipped, as a
  // player would; any other decoder failure fails the call.
  Status decode(const AVPacket* packet, const FrameHandler& handle);

  // Forgets everything decoded so far (after a seek).
  void flush() { avcodec_flush_buffers(context_.get()); }

 private:
  CodecContextPtr context_;
  FramePtr frame_;
  std::string path_;
};

}  // namespace sorvane::engine
