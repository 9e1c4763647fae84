// The cinematic render's sound: buses (the music, each clip sound track)
// that play their source pieces at their places, each under its own level
// envelope, summed and held within full scale so a loud moment under a
// swell clips cleanly instead of wrapping in the encoder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "av_handles.h"
#include "gain_envelope.h"
#include "media_time.h"
#include "sound_piece_reader.h"

namespace sorvane::engine {

struct BusPiece {
  std::string path;
  MediaTime at, length, source_start;
};

class SoundBus {
 public:
  // `pieces` in timeline order, none overlapping another.
  SoundBus(std::vector<BusPiece> pieces, GainEnvelope gain, const AVIOInterruptCB& interrupt);

  // Adds this bus's samples [first, first + count), at their levels.
  Status add_into(int64_t first, int count, float* left, float* right);

 private:
  std::vector<BusPiece> pieces_;
  GainEnvelope gain_;
  AVIOInterruptCB interrupt_;
  size_t current_ = 0;
  std::unique_ptr<SoundPieceReader> reader_;
  int64_t reader_next_ = 0;  // output sample the reader gives next
  std::vector<float> left_, right_, levels_;
};

class SoundMix {
 public:
  explicit SoundMix(std::vector<SoundBus> buses) : buses_(std::move(buses)) {}
  // Output samples [first, first + count) as one 48 kHz stereo frame.
  Result<FramePtr> render(int64_t first, int count);

 private:
  std::vector<SoundBus> buses_;
};

}  // namespace sorvane::engine
