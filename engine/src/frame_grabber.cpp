/*
 * Finds the decoded frame nearest a requested time while decoding as little as possible. nearest()
 * keeps two neighbouring frames, before_ and after_, around the last target and either reuses
 * them, decodes on through next_frame(), or repositions with seek_to(). Times are compared in the
 * stream's own time base, relative to the clip's origin. The held frames, the queue and the
 * decoder describe one reading position, so a seek resets them together.
 */
#include "frame_grabber.h"

#include <cstdlib>

#include "display_orientation.h"

namespace sorvane::engine {

Result<std::unique_ptr<FrameGrabber>> FrameGrabber::open(const std::string& path) {
  auto clip = SourceClip::open(path);
  if (!clip.is_ok()) return clip.status();
  std::unique_ptr<FrameGrabber> grabber(new FrameGrabber());
  grabber->clip_ = std::move(clip.value());
  grabber->stream_ = grabber->clip_->video();
  // Without a picture stream the decoder stays empty; nearest() checks stream_ before touching it.
  if (grabber->stream_ == nullptr) return grabber;
  auto decoder = StreamDecoder::open(grabber->stream_, path);
  if (!decoder.is_ok()) return decoder.status();
  grabber->decoder_.emplace(std::move(decoder.value()));
  grabber->quarter_turns_ = display_quarter_turns(grabber->stream_);
  // Only the picture stream is decoded; the rest is skipped by the demuxer.
  for (unsigned i = 0; i < grabber->clip_->format()->nb_streams; ++i)
    if (grabber->clip_->format()->streams[i] != grabber->stream_)
      grabber->clip_->format()->streams[i]->discard = AVDISCARD_ALL;
  return grabber;
}

int64_t FrameGrabber::time_of(const AVFrame* frame) const {
  return clip_->relative(stream_, frame->best_effort_timestamp);
}

// Tells whether seeking would save decoding, by looking up the last indexed keyframe at or before
// target. With decoding at 100 and a target of 500, a keyframe at 400 makes a seek worthwhile,
// while one at 80 would only repeat work. Index entries carry raw stream timestamps, so origin is
// added for the search and taken off for the comparison.
bool FrameGrabber::keyframe_between(int64_t after, int64_t target) const {
  const int64_t origin = -clip_->relative(stream_, 0);
  const int index = av_index_search_timestamp(stream_, target + origin, AVSEEK_FLAG_BACKWARD);
  if (index < 0) return false;
  const AVIndexEntry* entry = avformat_index_get_entry(stream_, index);
  return entry != nullptr && entry->timestamp - origin > after;
}

void FrameGrabber::seek_to(int64_t target) {
  // A file that cannot seek is read on from where it is (its start, at
  // first); a frame that is then too far away fails the request.
  static_cast<void>(clip_->seek_before(timestamp_to_media_time(target, stream_->time_base)));
  decoder_->flush();
  decoded_.clear();
  before_.reset();
  after_.reset();
  at_end_ = false;
  positioned_ = true;
}

// One packet can yield several frames or none, so frames queue in decoded_ and packets are read
// until one is there. Frames without a timestamp are dropped, as they could not be placed in time.
Result<FramePtr> FrameGrabber::next_frame() {
  auto keep = [this](AVFrame* frame) {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return Status::ok();
    FramePtr kept = make_frame();
    if (!kept) return Status::failure("Cannot allocate a picture");
    av_frame_move_ref(kept.get(), frame);
    decoded_.push_back(std::move(kept));
    return Status::ok();
  };
  PacketPtr packet = make_packet();
  if (!packet) return Status::failure("Cannot allocate a packet");
  while (decoded_.empty() && !at_end_) {
    const int read = av_read_frame(clip_->format(), packet.get());
    if (read == AVERROR_EOF || read == AVERROR_INVALIDDATA) {
      // A cut-off file just ends: drain what the decoder still holds.
      at_end_ = true;
      if (Status drained = decoder_->decode(nullptr, keep); !drained.is_ok()) return drained;
      break;
    }
    if (read < 0) return av_failure("Cannot read " + clip_->path(), read);
    Status decoded = Status::ok();
    if (packet->stream_index == stream_->index) decoded = decoder_->decode(packet.get(), keep);
    av_packet_unref(packet.get());
    if (!decoded.is_ok()) return decoded;
  }
  if (decoded_.empty()) return FramePtr();
  FramePtr frame = std::move(decoded_.front());
  decoded_.pop_front();
  return frame;
}

Result<FramePtr> FrameGrabber::nearest(MediaTime time, MediaTime tolerance) {
  if (stream_ == nullptr) return Status::failure(clip_->path() + " has no picture");
  const int64_t target = media_time_to_timestamp(time, stream_->time_base);
  const AVFrame* earliest = before_ ? before_.get() : after_.get();
  const AVFrame* latest = after_ ? after_.get() : before_.get();
  // Holding frames at 90 and 120, a target of 80 needs a seek back, 100 is answered from the two,
  // and 130 needs decoding.
  const bool went_back = earliest != nullptr && time_of(earliest) > target;
  const bool must_decode = !after_ || time_of(after_.get()) <= target;
  const bool skip_ahead =
      must_decode && keyframe_between(latest ? time_of(latest) : INT64_MIN, target);
  if (!positioned_ || went_back || skip_ahead) seek_to(target);
  // The old after_ now lies at or before the target, so it becomes before_; the move leaves after_
  // empty and the loop decodes on.
  if (after_ && time_of(after_.get()) <= target) before_ = std::move(after_);
  while (!after_) {
    auto next = next_frame();
    if (!next.is_ok()) return next.status();
    // The stream has ended: after_ stays empty and the last frame in before_ is the only
    // candidate.
    if (!next.value()) break;
    if (time_of(next.value().get()) <= target)
      before_ = std::move(next.value());
    else
      after_ = std::move(next.value());
  }
  const AVFrame* best = nullptr;
  int64_t distance = 0;
  for (const FramePtr* candidate : {&before_, &after_}) {
    if (!*candidate) continue;
    const int64_t away = std::llabs(time_of(candidate->get()) - target);
    // The strict comparison gives a tie to the earlier frame: between 90 and 120, a target of 105
    // picks 90.
    if (best == nullptr || away < distance) {
      best = candidate->get();
      distance = away;
    }
  }
  if (best == nullptr || distance > media_time_to_timestamp(tolerance, stream_->time_base))
    return Status::failure("No frame of " + clip_->path() + " within " +
                           std::to_string(to_seconds(tolerance)) + " s of " +
                           std::to_string(to_seconds(time)) + " s");
  // Hands out a new reference to the same picture data, because before_ and after_ must stay here
  // for the next request. A caller that wants to change the pixels needs its own copy first.
  FramePtr copy = make_frame();
  if (!copy) return Status::failure("Cannot allocate a picture");
  if (const int referenced = av_frame_ref(copy.get(), best); referenced < 0)
    return av_failure("Cannot reference a picture", referenced);
  return copy;
}

}  // namespace sorvane::engine
