#pragma once
// A clip's trim points and jump moments, in seconds on the clip's own time
// line. Only ever read (from the interface's arguments).
#include "common/json_fields.h"

#include <optional>
#include <type_traits>

namespace sorvane::state {

struct VideoMarkers {
  double trim_in = 0.0;
  double trim_out = 0.0;
  std::optional<double> exit_time;
  std::optional<double> deploy_time;
  std::optional<double> landing_time;

  bool operator==(const VideoMarkers&) const = default;
};

constexpr auto json_record_of(std::type_identity<VideoMarkers>) {
  using namespace common;
  return json_record("VideoMarkers",
                     required_field("trim_in", &VideoMarkers::trim_in),
                     required_field("trim_out", &VideoMarkers::trim_out),
                     optional_field("exit_time", &VideoMarkers::exit_time),
                     optional_field("deploy_time", &VideoMarkers::deploy_time),
                     optional_field("landing_time", &VideoMarkers::landing_time));
}

}  // namespace sorvane::state
