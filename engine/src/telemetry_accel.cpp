#include "telemetry_accel.h"

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "engine_console.h"
#include "gpmf_accel.h"
#include "source_clip.h"

namespace sorvane::engine {
namespace {

constexpr uint32_t fourcc(const char (&code)[5]) {
  return MKTAG(code[0], code[1], code[2], code[3]);
}

// The track's media type as the camera's container names it: picture,
// sound, timecode, or metadata for any other data track.
std::string media_type(const AVStream* stream) {
  switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return "vide";
    case AVMEDIA_TYPE_AUDIO: return "soun";
    case AVMEDIA_TYPE_SUBTITLE: return "sbtl";
    case AVMEDIA_TYPE_DATA:
      return stream->codecpar->codec_tag == fourcc("tmcd") ? "tmcd" : "meta";
    default: return "unknown";
  }
}

// The first track whose sample format is `gpmd` or whose media type is
// metadata; its line is printed. Without one, the list of tracks is.
AVStream* telemetry_track(AVFormatContext* format) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    const std::string type = media_type(stream);
    const std::string rest = "mediaType=" + type + ", trackID=" + std::to_string(stream->id);
    if (stream->codecpar->codec_tag == fourcc("gpmd")) {
      print_line("[GPMF] Found gpmd track: " + rest);
      return stream;
    }
    if (type == "meta") {
      print_line("[GPMF] Found metadata track: " + rest);
      return stream;
    }
  }
  std::string tracks;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (i > 0) tracks += ", ";
    tracks += media_type(format->streams[i]) + "(id=" + std::to_string(format->streams[i]->id) + ")";
  }
  print_line("[GPMF] No gpmd track found. Available tracks: " + tracks);
  return nullptr;
}

}  // namespace

std::optional<std::string> extract_gpmf_accel(const std::string& path) {
  auto clip = SourceClip::open(path);
  if (!clip.is_ok()) return std::nullopt;
  if (!(clip.value()->duration_seconds() > 0)) return std::nullopt;
  AVFormatContext* format = clip.value()->format();
  AVStream* track = telemetry_track(format);
  if (track == nullptr) return std::nullopt;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    format->streams[i]->discard = format->streams[i] == track ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

  PacketPtr packet = make_packet();
  if (!packet) return std::nullopt;
  std::vector<AccelSample> samples;
  const double tick = av_q2d(track->time_base);
  while (av_read_frame(format, packet.get()) >= 0) {
    if (packet->stream_index == track->index && packet->size > 0) {
      const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const double time = clip.value()->relative(track, stamp) * tick;
      const double duration = static_cast<double>(packet->duration) * tick;
      // A buffer without a usable time cannot be placed; it is skipped.
      if (stamp != AV_NOPTS_VALUE && std::isfinite(time) && std::isfinite(duration))
        parse_gpmf_for_accel(std::span<const uint8_t>(packet->data, static_cast<size_t>(packet->size)),
                             time, duration, samples);
    }
    av_packet_unref(packet.get());
  }
  if (samples.empty()) return std::nullopt;
  return accel_windows_json(samples);
}

}  // namespace sorvane::engine
