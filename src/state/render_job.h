/*
 * Describes one render as a plain value and pairs its members with their JSON keys; the status
 * goes through the enum's own JSON description.
 */
#pragma once
// The answer to starting a render. Only written.
#include "common/json_fields.h"
#include "state/render_status.h"

#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::state {

struct RenderJob {
  std::string id;  // UUID v4
  std::string video_path;  // first clip of the render
  std::string output_path;
  double progress = 0.0;
  // A job built without an explicit status counts as queued, with progress 0.
  RenderStatus status = RenderStatus::Queued;
  std::string started_at;  // common::rfc3339_timestamp
  // The one member that may be absent, hence the only optional field in the record below.
  std::optional<std::string> error;

  bool operator==(const RenderJob&) const = default;
};

// Keys are spelled out separately from the members, so renaming a member leaves the JSON
// unchanged.
constexpr auto json_record_of(std::type_identity<RenderJob>) {
  using namespace common;
  return json_record("RenderJob",
                     required_field("id", &RenderJob::id),
                     required_field("video_path", &RenderJob::video_path),
                     required_field("output_path", &RenderJob::output_path),
                     required_field("progress", &RenderJob::progress),
                     required_field("status", &RenderJob::status),
                     required_field("started_at", &RenderJob::started_at),
                     optional_field("error", &RenderJob::error));
}

}  // namespace sorvane::state
