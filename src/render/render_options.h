#pragma once
// The request of a render of one clip range of one video, optionally over
// music placed by a music sync.
#include "common/json_fields.h"
#include "render/render_quality.h"
#include "state/music_sync.h"
#include "state/video_markers.h"

#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::render {

struct RenderOptions {
  std::string video_path;
  std::string output_path;
  state::VideoMarkers markers;  // trim_in and trim_out give the range
  std::optional<std::string> music_path;
  std::optional<state::MusicSync> music_sync;  // music start offset and fade-out point
  RenderQuality quality = RenderQuality::Preview;  // read, but each command fixes its own
  bool include_watermark = false;                  // read, not used

  bool operator==(const RenderOptions&) const = default;
};

constexpr auto json_record_of(std::type_identity<RenderOptions>) {
  using namespace common;
  return json_record("RenderOptions",
                     required_field("video_path", &RenderOptions::video_path),
                     required_field("output_path", &RenderOptions::output_path),
                     required_field("markers", &RenderOptions::markers),
                     optional_field("music_path", &RenderOptions::music_path),
                     optional_field("music_sync", &RenderOptions::music_sync),
                     required_field("quality", &RenderOptions::quality),
                     required_field("include_watermark", &RenderOptions::include_watermark));
}

}  // namespace sorvane::render
