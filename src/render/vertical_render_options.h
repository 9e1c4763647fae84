/*
 * Holds the data of a reel request and its mapping to JSON: the options carry the clip list, and
 * each json_record_of overload pairs the keys with the members of one struct. The type tag each
 * overload takes carries no data and only selects the overload.
 */
#pragma once
// The request of a 9:16 reel cut from several clip ranges, each with the
// horizontal position of its crop.
#include "common/json_fields.h"

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace sorvane::render {

struct VerticalClipInfo {
  std::string path;
  double trim_in = 0.0;
  double trim_out = 0.0;
  std::optional<std::string> video_type;
  std::optional<double> crop_center_x;  // 0 (left edge) to 1 (right edge); centred when absent

  // The doubles must match exactly, and an absent crop_center_x differs from one set to 0.5.
  bool operator==(const VerticalClipInfo&) const = default;
};

struct VerticalSequenceRenderOptions {
  std::vector<VerticalClipInfo> clips;
  std::string output_path;
  std::optional<std::string> music_path;
  std::optional<double> music_start_offset;  // 0 when absent

  bool operator==(const VerticalSequenceRenderOptions&) const = default;
};

constexpr auto json_record_of(std::type_identity<VerticalClipInfo>) {
  using namespace common;
  // The texts are the JSON keys: changing one changes what a sender must write, while renaming a
  // member does not.
  return json_record("VerticalClipInfo",
                     required_field("path", &VerticalClipInfo::path),
                     required_field("trim_in", &VerticalClipInfo::trim_in),
                     required_field("trim_out", &VerticalClipInfo::trim_out),
                     optional_field("video_type", &VerticalClipInfo::video_type),
                     optional_field("crop_center_x", &VerticalClipInfo::crop_center_x));
}

constexpr auto json_record_of(std::type_identity<VerticalSequenceRenderOptions>) {
  using namespace common;
  using O = VerticalSequenceRenderOptions;
  // Only the clips and the output path are required; a reel without music leaves both music fields
  // empty.
  return json_record("VerticalSequenceRenderOptions",
                     required_field("clips", &O::clips),
                     required_field("output_path", &O::output_path),
                     optional_field("music_path", &O::music_path),
                     optional_field("music_start_offset", &O::music_start_offset));
}

}  // namespace sorvane::render
