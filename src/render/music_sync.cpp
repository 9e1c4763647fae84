#include "render/music_sync.h"

namespace sorvane::render {
namespace {

// The larger of `value` and 0, written out because std::max(NaN, 0.0) is NaN.
double at_least_zero(double value) { return value > 0.0 ? value : 0.0; }

}  // namespace

state::MusicSync calculate_music_sync(const state::VideoMarkers& markers, const state::MusicTrack& track) {
  const double length = markers.trim_out - markers.trim_in;
  const double drop_lands_at = markers.exit_time ? *markers.exit_time - markers.trim_in : length * 0.1;
  return state::MusicSync{
      .music_start_offset = at_least_zero(track.drop_time - drop_lands_at),
      .fade_out_at = at_least_zero(length - 3.0),
      .drop_lands_at = drop_lands_at,
      .total_duration = length,
  };
}

}  // namespace sorvane::render
