// Brings decoded sound to the output's form, 48 kHz stereo planar float, at
// its recorded level (a mono source plays at full level on both sides).
#pragma once

#include "av_handles.h"
#include "status.h"

namespace sorvane::engine {

class AudioConformer {
 public:
  // Converts the samples of `source` from `first_sample` on. The result may
  // hold fewer or more samples than given (resampling keeps a short delay).
  Result<FramePtr> convert(const AVFrame* source, int first_sample);
  // The samples still held back after the last input; empty when none.
  Result<FramePtr> drain();

 private:
  Status configure(const AVFrame* source);
  Result<FramePtr> run(const uint8_t** input, int count);

  ResamplerPtr resampler_;
  int input_rate_ = 0;
  int input_channels_ = 0;
};

}  // namespace sorvane::engine
