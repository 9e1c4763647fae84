#pragma once
// The answer of get_render_progress.
#include <optional>
#include <string>
#include <type_traits>

#include "common/json_fields.h"
#include "state/render_status.h"

namespace sorvane::render {

struct RenderProgressInfo {
  std::optional<std::string> render_id;  // null before the first render
  double progress = 0.0;                 // whole percent
  state::RenderStatus status = state::RenderStatus::Queued;
  std::optional<std::string> error;
  // A 9:16 reel's whole percent while its engine call runs (a reel and the
  // job's engine call never run at once); none otherwise.
  std::optional<double> reel_progress;

  bool operator==(const RenderProgressInfo&) const = default;
};

constexpr auto json_record_of(std::type_identity<RenderProgressInfo>) {
  using namespace common;
  return json_record("RenderProgressInfo",
                     optional_field("render_id", &RenderProgressInfo::render_id),
                     required_field("progress", &RenderProgressInfo::progress),
                     required_field("status", &RenderProgressInfo::status),
                     optional_field("error", &RenderProgressInfo::error),
                     optional_field("reel_progress", &RenderProgressInfo::reel_progress));
}

}  // namespace sorvane::render
