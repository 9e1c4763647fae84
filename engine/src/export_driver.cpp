/*
 * Turns a timeline into an MP4 by letting it push frames into a sink, which encodes them and hands
 * the packets to the writer. run_export sets up the temporary target, the writer, the encoders and
 * the streams in that order; encode_timeline then writes the header, plays, flushes and writes the
 * trailer. Pictures go straight to their encoder, while sound passes through a FIFO that cuts it
 * to the encoder's frame size. The shared ExportSession is asked for a cancel at each delivered
 * frame and told how much media has been sent.
 */
#include "export_driver.h"

#include "encoder_presets.h"
#include "engine_console.h"
#include "export_registry.h"
#include "mp4_writer.h"
#include "output_frames.h"
#include "output_target.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace sorvane::engine {
namespace {

// One encoder feeding one stream of the writer.
struct EncodedStream {
  CodecContextPtr encoder;
  int stream_index = -1;
};

// Borrows everything it is given, so the plan, writer, session and streams must outlive it. A
// stream pointer is null when the plan lacks that kind: flush() checks for this, but video() and
// audio() don't, so a timeline may deliver only the kinds its plan names.
class EncodingSink final : public FrameSink {
 public:
  EncodingSink(const ExportPlan& plan, Mp4Writer& writer, ExportSession& session,
               EncodedStream* video, EncodedStream* audio)
      : plan_(plan), writer_(writer), session_(session), video_(video), audio_(audio) {}

  Status video(AVFrame* frame) override {
    if (session_.cancel_requested()) return Status::stopped();
    frame->pict_type = AV_PICTURE_TYPE_NONE;  // let the encoder choose, not the source
    if (Status sent = encode(*video_, frame); !sent.is_ok()) return sent;
    // Counts the frame just sent as done, hence the + 1: at 30/1, pts 29 gives 30 × kTimescale × 1
    // / 30, exactly one second.
    report(MediaTime{(frame->pts + 1) * kTimescale * plan_.video->frame_rate.den /
                     plan_.video->frame_rate.num});
    return Status::ok();
  }

  Status audio(AVFrame* frame) override {
    if (session_.cancel_requested()) return Status::stopped();
    if (!fifo_) {
      fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, frame->nb_samples));
      if (!fifo_) return Status::failure("Cannot allocate the sound buffer");
    }
    if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(frame->extended_data),
                            frame->nb_samples) < frame->nb_samples)
      return Status::failure("Cannot buffer sound for the encoder");
    const int frame_size = audio_->encoder->frame_size;
    // Sends full chunks only and keeps the rest for the next call or for flush(): with a
    // frame_size of 1024, 2500 buffered samples give two chunks and leave 452.
    while (av_audio_fifo_size(fifo_.get()) >= frame_size) {
      if (Status sent = encode_buffered_audio(frame_size); !sent.is_ok()) return sent;
    }
    // Sound moves the progress only in a file without picture; 24000 samples sent count as half a
    // second.
    if (!plan_.video) report(MediaTime{samples_sent_ * kTimescale / kOutputSampleRate});
    return Status::ok();
  }

  // Encodes what is left and drains both encoders.
  Status flush() {
    if (audio_ != nullptr) {
      // The remainder is shorter than frame_size. It has to go in before the null frame, because
      // an encoder takes no more input once draining has begun.
      if (fifo_ && av_audio_fifo_size(fifo_.get()) > 0) {
        if (Status sent = encode_buffered_audio(av_audio_fifo_size(fifo_.get())); !sent.is_ok())
          return sent;
      }
      if (Status drained = encode(*audio_, nullptr); !drained.is_ok()) return drained;
    }
    if (video_ != nullptr) return encode(*video_, nullptr);
    return Status::ok();
  }

 private:
  Status encode_buffered_audio(int count) {
    auto allocated = allocate_output_sound(count);
    if (!allocated.is_ok()) return allocated.status();
    FramePtr chunk = std::move(allocated.value());
    av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(chunk->extended_data), count);
    // Timestamps come from the running count of samples sent, not from the delivered frames' pts:
    // chunks of 1024 start at 0, 1024, 2048.
    chunk->pts = samples_sent_;
    samples_sent_ += count;
    return encode(*audio_, chunk.get());
  }

  // Sends one frame, or null to start draining, then writes every packet that is ready. A frame
  // may yield no packet or several, since encoders can hold frames back. EAGAIN means more input
  // is wanted and EOF that draining is complete, so both end the loop as success.
  Status encode(EncodedStream& stream, AVFrame* frame) {
    const int sent = avcodec_send_frame(stream.encoder.get(), frame);
    if (sent < 0) return av_failure("Cannot encode", sent);
    if (!packet_) packet_ = make_packet();
    if (!packet_) return Status::failure("Cannot allocate a packet");
    for (;;) {
      const int got = avcodec_receive_packet(stream.encoder.get(), packet_.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return Status::ok();
      if (got < 0) return av_failure("Cannot encode", got);
      Status written = writer_.write(packet_.get(), stream.stream_index, stream.encoder->time_base);
      av_packet_unref(packet_.get());
      if (!written.is_ok()) return written;
    }
  }

  void report(MediaTime done) {
    // A plan without a positive duration reports no advance, which also keeps zero out of the
    // division.
    if (plan_.duration.ticks > 0)
      session_.advance(static_cast<double>(done.ticks) / static_cast<double>(plan_.duration.ticks));
  }

  const ExportPlan& plan_;
  Mp4Writer& writer_;
  ExportSession& session_;
  EncodedStream* video_;
  EncodedStream* audio_;
  AudioFifoPtr fifo_;
  PacketPtr packet_;
  int64_t samples_sent_ = 0;
};

// The steps from the registered export to a finished temporary file.
Status encode_timeline(Timeline& timeline, const ExportPlan& plan, Mp4Writer& writer,
                       ExportSession& session, EncodedStream* video, EncodedStream* audio) {
  if (Status header = writer.write_header(); !header.is_ok()) return header;
  EncodingSink sink(plan, writer, session, video, audio);
  if (Status played = timeline.play(sink); !played.is_ok()) return played;
  if (Status flushed = sink.flush(); !flushed.is_ok()) return flushed;
  return writer.write_trailer();
}

}  // namespace

ExportOutcome run_export(Timeline& timeline, const std::string& output_path, bool use_hevc,
                         const std::shared_ptr<ExportSession>& session) {
  const ExportPlan plan = timeline.plan();
  if (!plan.video && !plan.audio) return {ExportEnd::failed, "there is nothing to export"};

  auto target = OutputTarget::create(output_path);
  if (!target.is_ok()) return {ExportEnd::failed, target.status().message()};
  auto writer = Mp4Writer::open(*target.value(), *session);
  if (!writer.is_ok()) return {ExportEnd::failed, writer.status().message()};

  // The encoders stand for the platform's export session: without them
  // there is nothing that could run the export.
  EncodedStream video, audio;
  // Has to be known before the encoders open, since it decides where they put their stream
  // headers; the writer is therefore opened first.
  const bool global_header = writer.value()->needs_global_header();
  if (plan.video) {
    auto encoder = open_video_encoder(*plan.video, use_hevc, global_header);
    if (!encoder.is_ok()) return {ExportEnd::no_session, encoder.status().message()};
    video.encoder = std::move(encoder.value());
  }
  if (plan.audio) {
    auto encoder = open_audio_encoder(global_header);
    if (!encoder.is_ok()) return {ExportEnd::no_session, encoder.status().message()};
    audio.encoder = std::move(encoder.value());
  }
  // Picture gets its stream before sound. Both must be added before encode_timeline writes the
  // header, which fixes the set of streams; a kind the plan lacks has no encoder and is passed
  // over.
  for (EncodedStream* stream : {&video, &audio}) {
    if (!stream->encoder) continue;
    auto index = writer.value()->add_stream(stream->encoder.get());
    if (!index.is_ok()) return {ExportEnd::failed, index.status().message()};
    stream->stream_index = index.value();
  }

  ExportRegistration registration(session);
  session->start_progress();
  const Status encoded = encode_timeline(timeline, plan, *writer.value(), *session,
                                         plan.video ? &video : nullptr, plan.audio ? &audio : nullptr);
  registration.release();

  // Looked at before the encode result, because a cancel can also surface as an ordinary failure,
  // for instance from interrupted file access. Returning here leaves the temporary file
  // uncommitted even if encoding succeeded.
  if (session->cancel_requested()) {
    session->stop_progress();
    return {ExportEnd::cancelled, {}};
  }
  // The commit comes before finish(), so 1.0 is reported only once the file has reached the output
  // path.
  Status finished = encoded.is_ok() ? target.value()->commit() : encoded;
  if (!finished.is_ok()) {
    session->stop_progress();
    return {ExportEnd::failed, finished.message()};
  }
  session->finish();
  return {ExportEnd::completed, {}};
}

int32_t render_code(const ExportOutcome& outcome, const RenderCodes& codes) {
  switch (outcome.end) {
    case ExportEnd::completed:
      return 0;
    case ExportEnd::no_session:
      return codes.no_session;
    case ExportEnd::cancelled:
      return codes.cancelled;
    case ExportEnd::failed:
      break;
  }
  report_failure(codes.failure_prefix, outcome.error.empty() ? std::string("Unknown") : outcome.error);
  return codes.failed;
}

}  // namespace sorvane::engine
