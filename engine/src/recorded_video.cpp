/*
 * Passes a stream only when the demuxer's name list holds a known container and FFmpeg's
 * descriptor gives its codec the video type.
 */
#include "recorded_video.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sorvane::engine {
namespace {

// The containers cameras and editors write video in. A demuxer's name may
// list several ("mov,mp4,m4a,3gp,3g2,mj2").
constexpr std::array<std::string_view, 10> kVideoContainers = {
    "mov", "mp4", "matroska", "webm", "avi", "mpegts", "mpeg", "flv", "asf", "mxf"};

bool is_video_container(std::string_view names) {
  while (!names.empty()) {
    const auto comma = names.find(',');
    // Without a comma find gives npos, and substr(0, npos) takes all that is left, so the last
    // name is compared too.
    const std::string_view name = names.substr(0, comma);
    if (std::find(kVideoContainers.begin(), kVideoContainers.end(), name) != kVideoContainers.end()) return true;
    names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
  }
  return false;
}

}  // namespace

bool is_recorded_video(const AVFormatContext* format, const AVStream* video) {
  if (format == nullptr || format->iformat == nullptr || format->iformat->name == nullptr || video == nullptr) {
    return false;
  }
  // The lookup returns null for a codec id FFmpeg does not know, which then counts as not
  // recorded.
  const AVCodecDescriptor* codec = avcodec_descriptor_get(video->codecpar->codec_id);
  return is_video_container(format->iformat->name) && codec != nullptr && codec->type == AVMEDIA_TYPE_VIDEO;
}

}  // namespace sorvane::engine
