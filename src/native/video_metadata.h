#pragma once
// The engine's description of a media file.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/json_fields.h"
#include "native/bridge_result.h"

namespace sorvane::native {

struct VideoMetadata {
  double duration = 0.0;  // seconds
  bool has_video = false;
  uint32_t width = 0;
  uint32_t height = 0;
  double fps = 0.0;  // nominal frame rate, 0 when unknown

  bool operator==(const VideoMetadata&) const = default;
};

// Every key required; width and height whole numbers from 0 to 4294967295.
constexpr auto json_record_of(std::type_identity<VideoMetadata>) {
  using namespace common;
  return json_record("VideoMetadata",
                     required_field("duration", &VideoMetadata::duration),
                     required_field("has_video", &VideoMetadata::has_video),
                     required_field("width", &VideoMetadata::width),
                     required_field("height", &VideoMetadata::height),
                     required_field("fps", &VideoMetadata::fps));
}

// Reads the engine's JSON text; the error is the reader's message.
Result<VideoMetadata> parse_video_metadata(std::string_view json);

}  // namespace sorvane::native
