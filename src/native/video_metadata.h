#pragma once
// The engine's description of a media file.
#include <cstdint>
#include <string>
#include <string_view>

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

// Reads the engine's JSON object: every key required, unknown keys skipped,
// a repeated key refused, integers accepted for the reals, width and height
// whole numbers from 0 to 4294967295. The error is the reader's message.
Result<VideoMetadata> parse_video_metadata(std::string_view json);

}  // namespace sorvane::native
