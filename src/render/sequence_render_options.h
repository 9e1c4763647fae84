#pragma once
// The request of a render of several clip ranges: what to cut, where to
// write it, the music bed, branding and the cinematic directives. Only
// `clips`, `output_path` and `quality` must be sent.
#include "common/json_fields.h"
#include "render/render_quality.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sorvane::render {

// One clip range of a render, in seconds of the source clip.
struct ClipInfo {
  std::string path;
  double trim_in = 0.0;
  double trim_out = 0.0;
  std::optional<std::string> video_type;  // "intro" and "outro" count for the music bed

  bool operator==(const ClipInfo&) const = default;
};

// The transition into one clip: "fade" is a fade, any other kind a hard cut.
struct ClipTransitionOption {
  std::string kind;
  double duration_secs = 0.0;

  bool operator==(const ClipTransitionOption&) const = default;
};

struct SequenceRenderOptions {
  std::vector<ClipInfo> clips;  // timeline order
  std::string output_path;
  std::optional<std::string> music_path;
  std::optional<double> music_start_offset;   // seconds into the music; 0 when absent
  std::optional<double> music_fade_out_at;    // timeline second; derived when absent
  std::optional<double> music_drop_lands_at;  // carried, not used by the render
  RenderQuality quality = RenderQuality::Preview;
  std::optional<std::string> logo_path;
  std::optional<std::string> customer_name;
  std::optional<std::string> dropzone_name;
  std::optional<std::string> jump_date;
  std::optional<double> canopy_start_secs;
  std::optional<double> canopy_end_secs;
  std::optional<std::string> ending_style;  // "fade_black", "fade_black_music_swell", "hard"
  std::optional<std::vector<std::string>> music_paths;
  std::optional<std::vector<double>> music_switch_secs;
  std::optional<std::vector<ClipTransitionOption>> clip_transitions;
  std::int32_t replay_clip_index = -1;  // negative: no slow-motion replay
  double replay_at_secs = 0.0;
  double replay_slomo_secs = 0.0;
  double replay_speed = 0.0;
  std::int32_t slomo_style = 0;  // 0 replay after the exit, 1 inline, 2 inline repeated
  bool duck_intro = false;

  bool operator==(const SequenceRenderOptions&) const = default;
};

constexpr auto json_record_of(std::type_identity<ClipInfo>) {
  using namespace common;
  return json_record("ClipInfo",
                     required_field("path", &ClipInfo::path),
                     required_field("trim_in", &ClipInfo::trim_in),
                     required_field("trim_out", &ClipInfo::trim_out),
                     optional_field("video_type", &ClipInfo::video_type));
}

constexpr auto json_record_of(std::type_identity<ClipTransitionOption>) {
  using namespace common;
  return json_record("ClipTransitionOption",
                     required_field("kind", &ClipTransitionOption::kind),
                     defaulted_field("duration_secs", &ClipTransitionOption::duration_secs));
}

constexpr auto json_record_of(std::type_identity<SequenceRenderOptions>) {
  using namespace common;
  using O = SequenceRenderOptions;
  return json_record("SequenceRenderOptions",
                     required_field("clips", &O::clips),
                     required_field("output_path", &O::output_path),
                     optional_field("music_path", &O::music_path),
                     optional_field("music_start_offset", &O::music_start_offset),
                     optional_field("music_fade_out_at", &O::music_fade_out_at),
                     optional_field("music_drop_lands_at", &O::music_drop_lands_at),
                     required_field("quality", &O::quality),
                     optional_field("logo_path", &O::logo_path),
                     optional_field("customer_name", &O::customer_name),
                     optional_field("dropzone_name", &O::dropzone_name),
                     optional_field("jump_date", &O::jump_date),
                     optional_field("canopy_start_secs", &O::canopy_start_secs),
                     optional_field("canopy_end_secs", &O::canopy_end_secs),
                     optional_field("ending_style", &O::ending_style),
                     optional_field("music_paths", &O::music_paths),
                     optional_field("music_switch_secs", &O::music_switch_secs),
                     optional_field("clip_transitions", &O::clip_transitions),
                     defaulted_field("replay_clip_index", &O::replay_clip_index),
                     defaulted_field("replay_at_secs", &O::replay_at_secs),
                     defaulted_field("replay_slomo_secs", &O::replay_slomo_secs),
                     defaulted_field("replay_speed", &O::replay_speed),
                     defaulted_field("slomo_style", &O::slomo_style),
                     defaulted_field("duck_intro", &O::duck_intro));
}

}  // namespace sorvane::render
