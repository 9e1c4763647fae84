// The cinematic render behind native_render_sequence_with_music and
// native_render_sequence_branded: the edit laid out with its crossfades and
// replay, the music bed and the clips' sound mixed, the picture composed at
// 1920 x 1080 and exported.
#pragma once

#include <cstdint>

#include "sorvane_engine.h"

namespace sorvane::engine {

struct CinematicArgs {
  const char* const* clip_paths = nullptr;
  const double* clip_starts = nullptr;
  const double* clip_durations = nullptr;
  int32_t clip_count = 0;
  int32_t intro_count = 0;
  int32_t outro_count = 0;
  const char* music_path = nullptr;
  double music_offset = 0;
  double music_fade_out_at = 0;
  const char* output_path = nullptr;
  bool use_hevc = false;
  native_progress_callback progress = nullptr;
  double duck_start = -1;
  double duck_end = -1;
  int32_t ending_style = 0;
  const char* const* song_paths = nullptr;
  const double* song_switch_times = nullptr;
  int32_t song_count = 0;
  const int32_t* transition_kinds = nullptr;
  const double* transition_durations = nullptr;
  int32_t replay_clip = -1;
  double replay_position = 0;
  double replay_length = 0;
  double replay_speed = 0;
  bool duck_intro = false;
  int32_t replay_style = 0;
};

// The branding texts and logo; each may be null.
struct Branding {
  const char* logo_path = nullptr;
  const char* customer_name = nullptr;
  const char* dropzone_name = nullptr;
  const char* jump_date = nullptr;
};

// Codes: 0 written, -2 a clip could not be inserted, -3 the music is
// unusable, -4 no encoder, -5 export failed, -6 cancelled.
int32_t render_cinematic(const CinematicArgs& args, const Branding& branding);

}  // namespace sorvane::engine
