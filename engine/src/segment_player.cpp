/*
 * Plays one source range onto its stretch of the output timeline. play() seeks to just before the
 * range, opens the decoders it needs and feeds packets to them; on_video() and on_audio() receive
 * the decoded frames, and finish() fills whatever is still open. The writer's next_frame() and
 * next_sample() serve as the shared position, measured against the end frame and end sample fixed
 * in the constructor. A picture is held until its successor arrives, since that shows how many
 * output frames it has to cover. A stream the source lacks is filled with black or silence in step
 * with the other.
 */
#include "segment_player.h"

#include <algorithm>

namespace sorvane::engine {
namespace {

// Reading starts this much before the range so that a sound decoder has
// settled by the first sample that is kept.
constexpr MediaTime kPreroll{60};  // 0.1 s

}  // namespace

SegmentPlayer::SegmentPlayer(const Segment& segment, MediaTime timeline_start, TimelineWriter& writer)
    : segment_(segment),
      timeline_start_(timeline_start),
      writer_(writer),
      plan_(writer.plan()),
      want_video_(plan_.video && segment.clip->video() != nullptr),
      want_audio_(plan_.audio && segment.clip->audio() != nullptr) {
  const MediaTime end = timeline_start + segment.duration;
  // Ends are exclusive and taken from the timeline position, not from the duration alone, so the
  // next segment can start exactly where this one stops. At 30 fps an end of 1.01 s gives 31,
  // making frame 30 the last.
  if (plan_.video) frame_end_ = first_frame_at_or_after(end, plan_.video->frame_rate);
  if (plan_.audio) sample_end_ = first_sample_at_or_after(end, kOutputSampleRate);
  if (want_video_) video_conformer_.emplace(*plan_.video);
}

Status SegmentPlayer::play() {
  // With neither stream wanted, nothing is read and finish() fills the whole stretch.
  if (want_video_ || want_audio_) {
    // A source that cannot seek is read from its start instead: slower, and
    // the frames before the range are dropped all the same.
    if (segment_.source_start > kPreroll)
      static_cast<void>(segment_.clip->seek_before(segment_.source_start - kPreroll));
    const std::string& path = segment_.clip->path();
    if (want_video_) {
      auto decoder = StreamDecoder::open(segment_.clip->video(), path);
      if (!decoder.is_ok()) return decoder.status();
      video_decoder_.emplace(std::move(decoder.value()));
    }
    if (want_audio_) {
      auto decoder = StreamDecoder::open(segment_.clip->audio(), path);
      if (!decoder.is_ok()) return decoder.status();
      audio_decoder_.emplace(std::move(decoder.value()));
    }
    if (Status read = read_until_done(); !read.is_ok()) return read;
  }
  return finish();
}

// An unwanted stream counts as done, so reading stops as soon as the wanted ones have reached
// their ends.
bool SegmentPlayer::finished_reading() const {
  return (!want_video_ || video_done_) && (!want_audio_ || audio_done_);
}

Status SegmentPlayer::read_until_done() {
  AVFormatContext* format = segment_.clip->format();
  // Packets carry non-negative stream indexes, so -1 matches none of them.
  const int video_index = want_video_ ? segment_.clip->video()->index : -1;
  const int audio_index = want_audio_ ? segment_.clip->audio()->index : -1;
  auto video_handler = [this](AVFrame* f) { return on_video(f); };
  auto audio_handler = [this](AVFrame* f) { return on_audio(f); };
  PacketPtr packet = make_packet();
  if (!packet) return Status::failure("Cannot allocate a packet");

  while (!finished_reading()) {
    const int read = av_read_frame(format, packet.get());
    // FFmpeg returns this code when the interrupt callback asks it to stop, so it is reported as a
    // stop and not as a failed read.
    if (read == AVERROR_EXIT) return Status::stopped();
    if (read == AVERROR_EOF || read == AVERROR_INVALIDDATA) break;  // a cut-off file just ends
    if (read < 0) return av_failure("Cannot read " + segment_.clip->path(), read);
    Status status = Status::ok();
    if (packet->stream_index == video_index && !video_done_)
      status = video_decoder_->decode(packet.get(), video_handler);
    else if (packet->stream_index == audio_index && !audio_done_)
      status = audio_decoder_->decode(packet.get(), audio_handler);
    // The packet is released before the status is looked at, so the error path and the next read
    // both find it empty.
    av_packet_unref(packet.get());
    if (!status.is_ok()) return status;
  }
  // A null packet flushes the decoder, which may still hold pictures it was reordering; without
  // this the last ones would be lost.
  if (want_video_ && !video_done_) {
    if (Status drained = video_decoder_->decode(nullptr, video_handler); !drained.is_ok()) return drained;
  }
  if (want_audio_ && !audio_done_) {
    if (Status drained = audio_decoder_->decode(nullptr, audio_handler); !drained.is_ok()) return drained;
  }
  return Status::ok();
}

// Converts the source's frame rate by repeating or dropping pictures. With a 10 fps source and 30
// fps output, the picture at 0.1 s makes the held one fill output frames 0, 1 and 2; frame 3 is
// due at 0.1 s and waits for the new picture. Pictures from before the range replace one another
// without being written, because the first output frame is not yet due ahead of them.
Status SegmentPlayer::on_video(AVFrame* frame) {
  if (video_done_ || frame->best_effort_timestamp == AV_NOPTS_VALUE) return Status::ok();
  const AVStream* stream = segment_.clip->video();
  const int64_t timestamp = segment_.clip->relative(stream, frame->best_effort_timestamp);
  if (held_) {
    // Every output frame due before this picture is served by the held one.
    while (writer_.next_frame() < frame_end_) {
      const SourceInstant due = source_instant_of_frame(
          segment_.source_start, timeline_start_, writer_.next_frame(), plan_.video->frame_rate);
      if (due_at_or_before(timestamp, stream->time_base, due)) break;
      if (Status emitted = emit_held_picture(); !emitted.is_ok()) return emitted;
    }
  }
  // The first picture also serves any output frames before it.
  if (!held_) held_ = make_frame();
  if (!held_) return Status::failure("Cannot allocate a picture");
  av_frame_unref(held_.get());
  av_frame_move_ref(held_.get(), frame);
  // The conformed copy belongs to the picture just replaced; keeping it would show the old image
  // again.
  held_conformed_.reset();
  video_done_ = writer_.next_frame() >= frame_end_;
  return Status::ok();
}

Status SegmentPlayer::emit_held_picture() {
  // Conforming is done once per held picture, however many output frames repeat it.
  if (!held_conformed_) {
    auto conformed = video_conformer_->conform(held_.get());
    if (!conformed.is_ok()) return conformed.status();
    held_conformed_ = std::move(conformed.value());
  }
  if (Status sent = writer_.emit_video(held_conformed_.get()); !sent.is_ok()) return sent;
  return keep_streams_level();
}

// Aligns the sound to the range start once, on the first frame that reaches into it; later frames
// are appended without looking at their timestamps.
Status SegmentPlayer::on_audio(AVFrame* frame) {
  if (audio_done_) return Status::ok();
  int first_sample = 0;
  if (!audio_started_) {
    const AVStream* stream = segment_.clip->audio();
    const int rate = frame->sample_rate;
    const int64_t wanted = first_sample_at_or_after(segment_.source_start, rate);
    // A frame without a timestamp is taken to begin exactly at the range start.
    const int64_t starts = frame->best_effort_timestamp == AV_NOPTS_VALUE
                               ? wanted
                               : timestamp_to_samples(segment_.clip->relative(
                                                          stream, frame->best_effort_timestamp),
                                                      stream->time_base, rate);
    // If the range starts at sample 48000 and a frame of 1024 begins at 47500, skip is 500 and the
    // remaining 524 samples are kept. A negative skip is the length of the missing sound,
    // converted below from the source's rate to the output's.
    const int64_t skip = wanted - starts;
    if (skip >= frame->nb_samples) return Status::ok();  // wholly before the range
    if (skip < 0) {
      // The source's sound begins after the range start: silence until it does.
      const int64_t gap = (-skip) * kOutputSampleRate / rate;
      if (Status filled = writer_.silence_until(std::min(sample_end_, writer_.next_sample() + gap));
          !filled.is_ok())
        return filled;
    }
    first_sample = static_cast<int>(std::max<int64_t>(skip, 0));
    audio_started_ = true;
  }
  auto converted = audio_conformer_.convert(frame, first_sample);
  if (!converted.is_ok()) return converted.status();
  if (Status sent = writer_.emit_audio(converted.value().get(), sample_end_); !sent.is_ok()) return sent;
  audio_done_ = writer_.next_sample() >= sample_end_;
  return keep_streams_level();
}

Status SegmentPlayer::keep_streams_level() {
  // A source without one of the streams gets its stretch filled alongside
  // the other, so the file stays interleaved.
  if (plan_.audio && plan_.video && !want_audio_) {
    // Silence follows the pictures: once the frames up to 1 s are written, it is filled up to 1 s
    // too, but not past the segment's end.
    const int64_t level = sample_at_frame(writer_.next_frame(), plan_.video->frame_rate);
    if (Status filled = writer_.silence_until(std::min(sample_end_, level)); !filled.is_ok()) return filled;
  }
  if (plan_.video && !want_video_) {
    const int64_t level = frame_at_sample(writer_.next_sample(), plan_.video->frame_rate);
    if (Status filled = writer_.black_until(std::min(frame_end_, level)); !filled.is_ok()) return filled;
  }
  return Status::ok();
}

Status SegmentPlayer::finish() {
  if (want_video_ && !video_done_) {
    // The pictures stopped before the range's end: a short stop is a last
    // frame, a long one a source that ran out.
    const double wanted = to_seconds(segment_.source_start + segment_.duration);
    // Without a held picture the source showed nothing, so its pictures count as ending at the
    // range start. This check comes before any filling, so a source that ran out fails here and is
    // not stretched with its last picture.
    const double ends = held_ ? segment_.clip->picture_end_seconds(held_.get()) : to_seconds(segment_.source_start);
    if (Status left = segment_.clip->check_not_run_out(ends, wanted); !left.is_ok()) return left;
  }
  // Sound that stops early has no such check: what the converter still holds is written, and
  // silence below covers the rest.
  if (want_audio_ && !audio_done_) {
    auto drained = audio_conformer_.drain();
    if (!drained.is_ok()) return drained.status();
    if (Status sent = writer_.emit_audio(drained.value().get(), sample_end_); !sent.is_ok()) return sent;
  }
  if (plan_.video) {
    // The source ended early: its last picture stays up; without any, black.
    while (held_ && writer_.next_frame() < frame_end_) {
      if (Status emitted = emit_held_picture(); !emitted.is_ok()) return emitted;
    }
    // Does nothing when the held picture has already filled the stretch.
    if (Status filled = writer_.black_until(frame_end_); !filled.is_ok()) return filled;
  }
  if (plan_.audio) return writer_.silence_until(sample_end_);
  return Status::ok();
}

}  // namespace sorvane::engine
