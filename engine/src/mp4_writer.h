// The MPEG-4 muxer over the temporary output file: the index goes to the
// front (+faststart) and every write checks the export's cancel flag.
#pragma once

#include <memory>

#include "av_handles.h"
#include "export_session.h"
#include "output_target.h"
#include "status.h"

namespace sorvane::engine {

class Mp4Writer {
 public:
  static Result<std::unique_ptr<Mp4Writer>> open(OutputTarget& target, ExportSession& session);
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  bool needs_global_header() const;
  // Adds a stream fed by the encoder; answers its index.
  Result<int> add_stream(const AVCodecContext* encoder);
  Status write_header();
  // Takes the packet's content; timestamps are in encoder_time_base.
  Status write(AVPacket* packet, int stream_index, AVRational encoder_time_base);
  Status write_trailer();

 private:
  Mp4Writer(OutputTarget& target, ExportSession& session) : target_(target), session_(session) {}
  static int write_bytes(void* opaque, uint8_t* data, int size);
  static int read_bytes(void* opaque, uint8_t* data, int size);
  static int64_t seek(void* opaque, int64_t offset, int whence);

  OutputTarget& target_;
  ExportSession& session_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
};

}  // namespace sorvane::engine
