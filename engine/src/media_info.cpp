#include "media_info.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "display_orientation.h"
#include "recorded_video.h"
#include "source_clip.h"

namespace sorvane::engine {
namespace {

// The stream's nominal rate as a 32-bit value, as camera metadata states
// it (30000/1001 reads 29.970029830932617); 0 when it states none.
double nominal_frame_rate(const AVStream* stream) {
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 0.0;
  const float narrowed = static_cast<float>(av_q2d(rate));
  return std::isfinite(narrowed) && narrowed > 0 ? static_cast<double>(narrowed) : 0.0;
}

}  // namespace

double media_duration_seconds(const std::string& path) {
  auto clip = SourceClip::open(path);
  if (!clip.is_ok()) return -1.0;
  const double seconds = clip.value()->duration_seconds();
  return seconds > 0 ? seconds : 0.0;
}

std::string media_metadata_json(const std::string& path) {
  nlohmann::json record = {
      {"duration", 0}, {"has_video", false}, {"width", 0}, {"height", 0}, {"fps", 0}};
  auto opened = SourceClip::open(path);
  if (opened.is_ok()) {
    const SourceClip& clip = *opened.value();
    if (const double seconds = clip.duration_seconds(); seconds > 0 && std::isfinite(seconds))
      record["duration"] = seconds;
    // A text file FFmpeg reads as pictures is not a clip: it has no video.
    if (const AVStream* video = clip.video(); video && is_recorded_video(clip.format(), video)) {
      const PictureSize size = displayed_size(video->codecpar->width, video->codecpar->height,
                                              display_quarter_turns(video));
      record["has_video"] = size.width > 0 && size.height > 0;
      record["width"] = size.width;
      record["height"] = size.height;
      if (const double fps = nominal_frame_rate(video); fps > 0) record["fps"] = fps;
    }
  }
  return record.dump();
}

}  // namespace sorvane::engine
