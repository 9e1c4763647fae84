#pragma once
// How the music lies against an edit, in seconds.
#include "common/json_fields.h"

#include <type_traits>

namespace sorvane::state {

struct MusicSync {
  double music_start_offset = 0.0;  // position in the track where playing starts
  double fade_out_at = 0.0;         // time in the edit
  double drop_lands_at = 0.0;       // time in the edit
  double total_duration = 0.0;

  bool operator==(const MusicSync&) const = default;
};

constexpr auto json_record_of(std::type_identity<MusicSync>) {
  using namespace common;
  return json_record("MusicSync",
                     required_field("music_start_offset", &MusicSync::music_start_offset),
                     required_field("fade_out_at", &MusicSync::fade_out_at),
                     required_field("drop_lands_at", &MusicSync::drop_lands_at),
                     required_field("total_duration", &MusicSync::total_duration));
}

}  // namespace sorvane::state
