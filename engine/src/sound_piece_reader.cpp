/*
 * Delivers the sound of a file from a chosen time on, in blocks of any size. read() calls
 * fill_to(), which reads and decodes packets until the FIFO holds enough, and each decoded frame
 * goes through take(), which lines the first kept one up with the range start and converts it into
 * the FIFO. started_ records that this alignment is done, ended_ that no more packets will be
 * read; after that, read() fills whatever is short with zeros.
 */
#include "sound_piece_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "export_plan.h"

namespace sorvane::engine {
namespace {

// Reading starts this much before the range so that the decoder has
// settled by the first sample kept.
constexpr MediaTime kPreroll{60};

}  // namespace

Result<std::unique_ptr<SoundPieceReader>> SoundPieceReader::open(const std::string& path,
                                                               MediaTime source_start,
                                                               const AVIOInterruptCB& interrupt) {
  auto clip = SourceClip::open(path, interrupt);
  if (!clip.is_ok()) return clip.status();
  std::unique_ptr<SoundPieceReader> reader(new SoundPieceReader());
  reader->clip_ = std::move(clip.value());
  reader->source_start_ = source_start;
  reader->fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096));
  reader->packet_ = make_packet();
  if (!reader->fifo_ || !reader->packet_) return Status::failure("Cannot allocate a sound buffer");
  AVStream* audio = reader->clip_->audio();
  if (audio == nullptr) {
    // With ended_ set, fill_to() returns at once and never touches the decoder, which is not
    // opened here.
    reader->ended_ = true;
    return reader;
  }
  AVFormatContext* format = reader->clip_->format();
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i] != audio) format->streams[i]->discard = AVDISCARD_ALL;
  // A source that cannot seek is read from its start instead.
  if (source_start > kPreroll) static_cast<void>(reader->clip_->seek_before(source_start - kPreroll));
  auto decoder = StreamDecoder::open(audio, path);
  if (!decoder.is_ok()) return decoder.status();
  reader->decoder_.emplace(std::move(decoder.value()));
  return reader;
}

// Frames from ahead of the range, read because of the preroll or a failed seek, are dropped here
// by their timestamps. Once a frame is kept, timestamps are no longer consulted and the sound runs
// on by sample count alone.
Status SoundPieceReader::take(AVFrame* frame) {
  int first = 0;
  if (!started_) {
    const AVStream* stream = clip_->audio();
    const int rate = frame->sample_rate;
    const int64_t wanted = first_sample_at_or_after(source_start_, rate);
    // A frame without a timestamp is taken to begin exactly at the range start.
    const int64_t starts =
        frame->best_effort_timestamp == AV_NOPTS_VALUE
            ? wanted
            : timestamp_to_samples(clip_->relative(stream, frame->best_effort_timestamp), stream->time_base, rate);
    // Counted at the source's rate. At 44100 Hz with wanted = 44100, a 1024-sample frame starting
    // at 43500 gives 600, so conversion begins at its sample 600; one starting at 44541 gives
    // -441, which becomes 480 output samples of silence.
    const int64_t skip = wanted - starts;
    if (skip >= frame->nb_samples) return Status::ok();  // wholly before the range
    if (skip < 0) {
      // The sound begins after the range start: silence until it does.
      const int gap = static_cast<int>(std::min<int64_t>((-skip) * kOutputSampleRate / rate, 1 << 24));
      // One buffer of zeros serves both channels. The cap of 1 << 24 samples, about 350 s at 48
      // kHz, bounds its size.
      std::vector<float> zeros(static_cast<size_t>(gap), 0.0f);
      void* planes[2] = {zeros.data(), zeros.data()};
      if (av_audio_fifo_write(fifo_.get(), planes, gap) < gap) return Status::failure("Cannot buffer sound");
    }
    first = static_cast<int>(std::max<int64_t>(skip, 0));
    started_ = true;
  }
  auto converted = conformer_.convert(frame, first);
  if (!converted.is_ok()) return converted.status();
  AVFrame* out = converted.value().get();
  if (out->nb_samples > 0 &&
      av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out->extended_data), out->nb_samples) <
          out->nb_samples)
    return Status::failure("Cannot buffer sound");
  return Status::ok();
}

Status SoundPieceReader::fill_to(int count) {
  auto handle = [this](AVFrame* frame) { return take(frame); };
  while (!ended_ && av_audio_fifo_size(fifo_.get()) < count) {
    const int read = av_read_frame(clip_->format(), packet_.get());
    // FFmpeg returns AVERROR_EXIT when the interrupt callback asks it to stop, so this is reported
    // as a stop and not as a read failure.
    if (read == AVERROR_EXIT) return Status::stopped();
    // Invalid data is handled like the end of the file: the sound decoded so far is kept and
    // silence follows.
    if (read == AVERROR_EOF || read == AVERROR_INVALIDDATA) {
      ended_ = true;
      // The null packet flushes frames the decoder still holds, and these pass through take() too.
      // started_ can therefore turn true only here, so it is tested afterwards.
      if (Status drained = decoder_->decode(nullptr, handle); !drained.is_ok()) return drained;
      if (!started_) return Status::ok();
      auto rest = conformer_.drain();
      if (!rest.is_ok()) return rest.status();
      AVFrame* out = rest.value().get();
      if (out->nb_samples > 0)
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(out->extended_data), out->nb_samples);
      return Status::ok();
    }
    if (read < 0) return av_failure("Cannot read " + clip_->path(), read);
    Status decoded = Status::ok();
    if (packet_->stream_index == clip_->audio()->index) decoded = decoder_->decode(packet_.get(), handle);
    // Released before the status check, so that a failed decode does not leave the reused packet
    // holding its data.
    av_packet_unref(packet_.get());
    if (!decoded.is_ok()) return decoded;
  }
  return Status::ok();
}

Status SoundPieceReader::read(int count, float* left, float* right) {
  if (Status filled = fill_to(count); !filled.is_ok()) return filled;
  void* planes[2] = {left, right};
  // Held at 0 or more because it serves as an offset into both outputs.
  const int got = std::max(av_audio_fifo_read(fifo_.get(), planes, count), 0);
  std::fill(left + got, left + count, 0.0f);
  std::fill(right + got, right + count, 0.0f);
  return Status::ok();
}

}  // namespace sorvane::engine
