/*
 * Holds one track as a plain value and pairs its members with their JSON keys.
 */
#pragma once
// A music track with its structural points, in seconds from the track's start.
#include "common/json_fields.h"

#include <string>
#include <type_traits>

namespace sorvane::state {

// Nothing here checks that the points are in order or lie within the duration.
struct MusicTrack {
  std::string id;
  std::string name;
  std::string file_url;
  double duration = 0.0;
  double intro_end = 0.0;
  double buildup_start = 0.0;
  double drop_time = 0.0;
  double outro_start = 0.0;

  bool operator==(const MusicTrack&) const = default;
};

// The tag argument carries the type without an object and lets an unqualified call from another
// namespace find this overload. A new member must be listed here as well, since nothing ties the
// list to the struct.
constexpr auto json_record_of(std::type_identity<MusicTrack>) {
  using namespace common;
  return json_record("MusicTrack",
                     required_field("id", &MusicTrack::id),
                     required_field("name", &MusicTrack::name),
                     required_field("file_url", &MusicTrack::file_url),
                     required_field("duration", &MusicTrack::duration),
                     required_field("intro_end", &MusicTrack::intro_end),
                     required_field("buildup_start", &MusicTrack::buildup_start),
                     required_field("drop_time", &MusicTrack::drop_time),
                     required_field("outro_start", &MusicTrack::outro_start));
}

}  // namespace sorvane::state
