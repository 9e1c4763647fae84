/*
 * Serves the picture for a requested instant by decoding forward and seeking only when it must.
 * picture_at drives everything: read_ahead pulls packets through the decoder into ahead_, and
 * pictures move from there into current_ while they are due. The newest due picture stays in
 * current_, the first one not yet due waits in ahead_, so the next call resumes where this one
 * stopped. restart_at resets both together with the end mark, because they describe a single
 * reading position.
 */
#include "source_picture_reader.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace sorvane::engine {

Result<std::unique_ptr<SourcePictureReader>> SourcePictureReader::open(
    const std::string& path, const AVIOInterruptCB& interrupt) {
  auto clip = SourceClip::open(path, interrupt);
  if (!clip.is_ok()) return clip.status();
  std::unique_ptr<SourcePictureReader> reader(new SourcePictureReader());
  reader->clip_ = std::move(clip.value());
  AVStream* video = reader->clip_->video();
  // Without a video stream the reader is still valid but has no decoder, which picture_at answers
  // with null.
  if (video == nullptr) return reader;
  // Only the picture is read here; the demuxer skips the other streams.
  AVFormatContext* format = reader->clip_->format();
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (format->streams[i] != video) format->streams[i]->discard = AVDISCARD_ALL;
  auto decoder = StreamDecoder::open(video, path);
  if (!decoder.is_ok()) return decoder.status();
  reader->decoder_.emplace(std::move(decoder.value()));
  reader->packet_ = make_packet();
  if (!reader->packet_) return Status::failure("Cannot allocate a packet");
  return reader;
}

int64_t SourcePictureReader::timestamp_of(const AVFrame* frame) const {
  return clip_->relative(clip_->video(), frame->best_effort_timestamp);
}

bool SourcePictureReader::due(const AVFrame* frame, SourceInstant instant) const {
  return due_at_or_before(timestamp_of(frame), clip_->video()->time_base, instant);
}

Status SourcePictureReader::restart_at(SourceInstant instant) {
  // Rounding down keeps the target from landing after the instant.
  const MediaTime target{av_rescale_q_rnd(instant.value, instant.time_base, AVRational{1, kTimescale},
                                          AV_ROUND_DOWN)};
  if (Status sought = clip_->seek_before(std::max(target, MediaTime{0})); !sought.is_ok()) return sought;
  // The flush also lets a decoder that was drained at the end of the file accept packets again.
  decoder_->flush();
  ahead_.clear();
  current_.reset();
  ended_ = false;
  started_for_ = instant;
  return Status::ok();
}

Status SourcePictureReader::read_ahead() {
  auto keep = [this](AVFrame* frame) {
    // A picture without a timestamp can't be compared with an instant, so it is dropped.
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return Status::ok();
    FramePtr copy = make_frame();
    if (!copy) return Status::failure("Cannot allocate a picture");
    // Moving the reference empties the decoder's frame, which decode unreferences and reuses.
    av_frame_move_ref(copy.get(), frame);
    ahead_.push_back(std::move(copy));
    return Status::ok();
  };
  // One packet may yield no picture or several, so reading goes on until something is queued or
  // the file ends.
  while (ahead_.empty() && !ended_) {
    const int read = av_read_frame(clip_->format(), packet_.get());
    if (read == AVERROR_EXIT) return Status::stopped();
    if (read == AVERROR_EOF || read == AVERROR_INVALIDDATA) {  // a cut-off file just ends
      ended_ = true;
      return decoder_->decode(nullptr, keep);
    }
    if (read < 0) return av_failure("Cannot read " + clip_->path(), read);
    Status decoded = Status::ok();
    if (packet_->stream_index == clip_->video()->index) decoded = decoder_->decode(packet_.get(), keep);
    // Released before the status is checked, so a failed decode doesn't keep the packet's data.
    av_packet_unref(packet_.get());
    if (!decoded.is_ok()) return decoded;
  }
  return Status::ok();
}

Result<const AVFrame*> SourcePictureReader::picture_at(SourceInstant instant) {
  if (!decoder_) return static_cast<const AVFrame*>(nullptr);
  if (!current_ && !started_for_) {
    if (Status started = restart_at(instant); !started.is_ok()) return started;
  }
  if (current_ && !due(current_.get(), instant)) {
    // Earlier than the picture on hand: unless that picture is already the
    // first one after starting for an instant no later than this one.
    const bool can_go_earlier =
        !current_is_first_ || !started_for_ ||
        av_compare_ts(instant.value, instant.time_base, started_for_->value, started_for_->time_base) < 0;
    // Started for 10 s with a first picture at 10.2 s, a request for 10.1 s keeps that picture,
    // while 9.9 s seeks. Without this test each such request would seek again.
    if (can_go_earlier) {
      if (Status restarted = restart_at(instant); !restarted.is_ok()) return restarted;
    }
  }
  for (;;) {
    if (Status read = read_ahead(); !read.is_ok()) return read;
    if (ahead_.empty()) break;
    // With pictures at 0, 40 and 80 ms, a request for 50 ms takes 0, then 40, and leaves 80
    // queued.
    if (current_ && !due(ahead_.front().get(), instant)) break;
    // Must be read before current_ is replaced: it is true only for the first picture after a
    // restart.
    current_is_first_ = !current_;
    current_ = std::move(ahead_.front());
    ahead_.pop_front();
  }
  // Past the last picture: fine near the end, a cut-off recording when the
  // instant lies well beyond it.
  if (current_ && ended_ && ahead_.empty()) {
    const double wanted = static_cast<double>(instant.value) * av_q2d(instant.time_base);
    if (Status left = clip_->check_not_run_out(clip_->picture_end_seconds(current_.get()), wanted); !left.is_ok())
      return left;
  }
  return static_cast<const AVFrame*>(current_.get());
}

}  // namespace sorvane::engine
