// The sound of one source range as a stream of output samples (48 kHz
// stereo float), read in pieces of any size. Where the source has no
// sound, or ends early, silence follows.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio_conformer.h"
#include "media_time.h"
#include "source_clip.h"
#include "stream_decoder.h"

namespace sorvane::engine {

class SoundPieceReader {
 public:
  static Result<std::unique_ptr<SoundPieceReader>> open(const std::string& path, MediaTime source_start,
                                                       const AVIOInterruptCB& interrupt);

  // The next `count` samples into `left` and `right`.
  Status read(int count, float* left, float* right);

 private:
  SoundPieceReader() = default;
  Status fill_to(int count);
  Status take(AVFrame* frame);

  std::unique_ptr<SourceClip> clip_;
  std::optional<StreamDecoder> decoder_;
  AudioConformer conformer_;
  PacketPtr packet_;
  AudioFifoPtr fifo_;
  MediaTime source_start_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace sorvane::engine
