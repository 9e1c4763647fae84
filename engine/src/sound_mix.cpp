/*
 * Plays timed source pieces through buses and sums them into stereo frames. SoundMix::render()
 * clears a new frame, lets each bus add its samples and then limits the sum. A SoundBus walks its
 * pieces forward only with at most one reader open, and current_, reader_ and reader_next_ carry
 * its place from one call to the next, so blocks must be asked for in rising order.
 */
#include "sound_mix.h"

#include <algorithm>

#include "export_plan.h"
#include "output_frames.h"

namespace sorvane::engine {

SoundBus::SoundBus(std::vector<BusPiece> pieces, GainEnvelope gain, const AVIOInterruptCB& interrupt)
    : pieces_(std::move(pieces)), gain_(std::move(gain)), interrupt_(interrupt) {}

Status SoundBus::add_into(int64_t first, int count, float* left, float* right) {
  const int64_t end = first + count;
  while (current_ < pieces_.size()) {
    const BusPiece& piece = pieces_[current_];
    // Both edges are rounded from timeline times, so where one piece ends exactly as the next
    // begins, they share the same edge sample, with no gap or overlap.
    const int64_t a = first_sample_at_or_after(piece.at, kOutputSampleRate);
    const int64_t b = first_sample_at_or_after(piece.at + piece.length, kOutputSampleRate);
    if (b <= first) {
      reader_.reset();
      ++current_;
      continue;
    }
    if (a >= end) break;
    if (!reader_) {
      auto opened = SoundPieceReader::open(piece.path, piece.source_start, interrupt_);
      if (!opened.is_ok()) return opened.status();
      reader_ = std::move(opened.value());
      reader_next_ = a;
    }
    const int64_t from = std::max(a, first), to = std::min(b, end);
    // Samples between the reader's place and the block are read and dropped. A piece starting at
    // sample 1000 but first asked for at 1480 skips 480; in continuous play this is 0.
    const int skipped = static_cast<int>(std::max<int64_t>(from - reader_next_, 0));
    const int wanted = static_cast<int>(to - from);
    left_.resize(static_cast<size_t>(std::max(skipped, wanted)));
    right_.resize(left_.size());
    levels_.resize(left_.size());
    if (skipped > 0) {
      if (Status read = reader_->read(skipped, left_.data(), right_.data()); !read.is_ok()) return read;
    }
    if (Status read = reader_->read(wanted, left_.data(), right_.data()); !read.is_ok()) return read;
    gain_.levels(from, wanted, kOutputSampleRate, levels_.data());
    float* out_left = left + (from - first);
    float* out_right = right + (from - first);
    for (int i = 0; i < wanted; ++i) {
      out_left[i] += left_[i] * levels_[i];
      out_right[i] += right_[i] * levels_[i];
    }
    reader_next_ = to;
    // A piece that goes on past the block keeps its reader for the next call. Otherwise the loop
    // continues, as the next piece may start within this same block.
    if (to < b) break;
    reader_.reset();
    ++current_;
  }
  return Status::ok();
}

Result<FramePtr> SoundMix::render(int64_t first, int count) {
  auto allocated = allocate_output_sound(count);
  if (!allocated.is_ok()) return allocated.status();
  FramePtr frame = std::move(allocated.value());
  auto* left = reinterpret_cast<float*>(frame->extended_data[0]);
  auto* right = reinterpret_cast<float*>(frame->extended_data[1]);
  // The buses add to what is already there, so both planes must start at zero.
  std::fill(left, left + count, 0.0f);
  std::fill(right, right + count, 0.0f);
  for (SoundBus& bus : buses_) {
    if (Status added = bus.add_into(first, count, left, right); !added.is_ok()) return added;
  }
  // Limiting waits for the full sum: 0.8 + 0.5 - 0.4 gives 0.9, whereas limiting after the second
  // bus would give 0.6.
  for (int i = 0; i < count; ++i) {
    left[i] = std::clamp(left[i], -1.0f, 1.0f);
    right[i] = std::clamp(right[i], -1.0f, 1.0f);
  }
  return frame;
}

}  // namespace sorvane::engine
