/*
 * Opens a local media file with FFmpeg, picks its picture and sound streams, and converts between
 * container timestamps and source time. open() hands out a clip only once the container is open
 * and its streams are probed. origin_, the container's start time, ties two methods together:
 * relative() subtracts it from timestamps and seek_before() adds it back. picture_end_seconds()
 * and check_not_run_out() together tell whether the pictures reach the time a caller needs.
 */
#include "source_clip.h"

#include <cstdio>
#include <vector>

#include "input_file.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace sorvane::engine {
namespace {

AVStream* first_stream(AVFormatContext* format, AVMediaType type) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    if (stream->codecpar->codec_type != type) continue;
    // FFmpeg reports a cover image as a video stream, so the type alone does not rule it out.
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
    if (type == AVMEDIA_TYPE_VIDEO &&
        (stream->codecpar->width <= 0 || stream->codecpar->height <= 0))
      continue;
    // Callers can count on a positive sample rate in the stream parameters, as they can on a
    // positive picture size.
    if (type == AVMEDIA_TYPE_AUDIO &&
        (stream->codecpar->sample_rate <= 0 || stream->codecpar->ch_layout.nb_channels <= 0))
      continue;
    return stream;
  }
  return nullptr;
}

}  // namespace

Result<std::unique_ptr<SourceClip>> SourceClip::open(const std::string& path,
                                                   const AVIOInterruptCB& interrupt,
                                                   int64_t max_pixels) {
  if (Status file = check_input_file(path); !file.is_ok()) return file;
  std::unique_ptr<SourceClip> clip(new SourceClip());
  clip->path_ = path;
  // Allocated here so that the interrupt callback is in place before avformat_open_input makes its
  // first read.
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return Status::failure("Cannot allocate a reader for " + path);
  format->interrupt_callback = interrupt;
  // The path names a local file and nothing else: a text such as
  // "concat:..." or "http://..." must not turn into another protocol, and a
  // playlist-like file must not pull in other addresses.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // A name with "%d" in it is one file, never a numbered image sequence.
  av_dict_set(&options, "pattern_type", "none", 0);
  const std::string url = "file:" + path;
  // avformat_open_input frees the context itself when it fails.
  const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not the
  // open succeeded.
  av_dict_free(&options);
  if (opened < 0) return av_failure("Cannot open " + path, opened);
  // From here on the clip owns the container, and each early return below frees it along with the
  // clip.
  clip->format_.reset(format);
  // Probing may decode a picture, so the size limit applies to it as well.
  std::vector<AVDictionary*> codec_options(format->nb_streams, nullptr);
  // FFmpeg expects one dictionary per stream; without a limit the entries stay null, which means
  // no options.
  if (max_pixels > 0)
    for (AVDictionary*& stream_options : codec_options)
      av_dict_set_int(&stream_options, "max_pixels", max_pixels, 0);
  const int probed = avformat_find_stream_info(format, codec_options.data());
  for (AVDictionary*& stream_options : codec_options) av_dict_free(&stream_options);
  if (probed < 0) return av_failure("Cannot read the streams of " + path, probed);

  clip->video_ = first_stream(format, AVMEDIA_TYPE_VIDEO);
  clip->audio_ = first_stream(format, AVMEDIA_TYPE_AUDIO);
  // In AV_TIME_BASE units, that is microseconds; an unknown start counts as 0.
  clip->origin_ = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
  if (format->duration > 0)
    clip->duration_ = timestamp_to_media_time(format->duration, AV_TIME_BASE_Q);
  return clip;
}

double SourceClip::duration_seconds() const {
  if (format_->duration <= 0) return -1.0;
  return timestamp_to_seconds(format_->duration, AV_TIME_BASE_Q);
}

// Needs a clip with a video stream and a frame with a timestamp. At 25 frames per second, a
// picture at 2.00 s that carries no duration ends at 2.04 s; if no rate is known either, its start
// time is returned.
double SourceClip::picture_end_seconds(const AVFrame* frame) const {
  const AVStream* stream = video_;
  const double at = timestamp_to_seconds(relative(stream, frame->best_effort_timestamp), stream->time_base);
  if (frame->pkt_duration > 0) return at + timestamp_to_seconds(frame->pkt_duration, stream->time_base);
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? at + av_q2d(av_inv_q(rate)) : at;
}

Status SourceClip::check_not_run_out(double ends_seconds, double wanted_seconds) const {
  // Exactly 0.5 s short still passes: for a wanted time of 10, an end at 9.5 is accepted and one
  // at 9.4 fails.
  if (!(wanted_seconds - ends_seconds > kRunOutSlackSeconds)) return Status::ok();
  char times[96];
  std::snprintf(times, sizeof times, " ends at %.2f s, before the %.2f s the render asks of it", ends_seconds,
                wanted_seconds);
  return Status::failure("the clip " + path_ + times);
}

// The origin is brought into the stream's time base before subtracting. With a time base of
// 1/90000 and an origin of 1,400,000, timestamp 216,000 loses 126,000 and becomes 90,000, which is
// 1 s.
int64_t SourceClip::relative(const AVStream* stream, int64_t timestamp) const {
  return timestamp - av_rescale_q(origin_, AV_TIME_BASE_Q, stream->time_base);
}

Status SourceClip::seek_before(MediaTime source_time) {
  const int64_t target = origin_ + media_time_to_timestamp(source_time, AV_TIME_BASE_Q);
  // Stream -1 makes FFmpeg read the target in AV_TIME_BASE units. The upper bound equals the
  // target, so the reader does not land after it, but it may land well before; the caller has to
  // drop the surplus.
  const int sought = avformat_seek_file(format_.get(), -1, INT64_MIN, target, target, 0);
  if (sought < 0) return av_failure("Cannot seek in " + path_, sought);
  return Status::ok();
}

}  // namespace sorvane::engine
