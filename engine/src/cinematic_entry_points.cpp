// The two cinematic entry points: thin shims over render_cinematic.
#include "c_boundary.h"
#include "cinematic_render.h"
#include "sorvane_engine.h"

using namespace sorvane::engine;

extern "C" {

// Passes five nulls between use_hevc and progress: the four branding texts and the reserved
// pointer. It has no guard of its own, because the branded entry point already runs its body
// through guarded_export. The list is positional, so a parameter added to either signature has to
// be matched here.
int32_t native_render_sequence_with_music(
    const char* const* clip_paths, const double* clip_starts, const double* clip_durations,
    int32_t clip_count, int32_t intro_clip_count, int32_t outro_clip_count, const char* music_path,
    double music_start_offset, double music_fade_out_at, const char* output_path, bool use_hevc,
    native_progress_callback progress, double canopy_duck_start, double canopy_duck_end,
    int32_t ending_style, const char* const* song_paths, const double* song_switch_times,
    int32_t song_count, const int32_t* transition_kinds, const double* transition_durations,
    int32_t replay_clip_index, double replay_position, double slow_motion_length,
    double slow_motion_speed, bool duck_intro, int32_t slow_motion_style) {
  // The same render with every branding text absent.
  return native_render_sequence_branded(
      clip_paths, clip_starts, clip_durations, clip_count, intro_clip_count, outro_clip_count,
      music_path, music_start_offset, music_fade_out_at, output_path, use_hevc, nullptr, nullptr,
      nullptr, nullptr, nullptr, progress, canopy_duck_start, canopy_duck_end, ending_style,
      song_paths, song_switch_times, song_count, transition_kinds, transition_durations,
      replay_clip_index, replay_position, slow_motion_length, slow_motion_speed, duck_intro,
      slow_motion_style);
}

int32_t native_render_sequence_branded(
    const char* const* clip_paths, const double* clip_starts, const double* clip_durations,
    int32_t clip_count, int32_t intro_clip_count, int32_t outro_clip_count, const char* music_path,
    double music_start_offset, double music_fade_out_at, const char* output_path, bool use_hevc,
    const char* logo_path, const char* customer_name, const char* dropzone_name, const char* jump_date,
    const double* /*reserved: never read*/, native_progress_callback progress, double canopy_duck_start,
    double canopy_duck_end, int32_t ending_style, const char* const* song_paths,
    const double* song_switch_times, int32_t song_count, const int32_t* transition_kinds,
    const double* transition_durations, int32_t replay_clip_index, double replay_position,
    double slow_motion_length, double slow_motion_speed, bool duck_intro, int32_t slow_motion_style) {
  // __func__ is read outside the lambda, so a reported exception names this entry point; inside
  // the body it would give "operator()". The answer is -5 when an exception escapes, and the
  // lambda's locals are gone before freed memory is returned to the system.
  return guarded_export(__func__, int32_t{-5}, [&] {
    // Filled by position: a field added or moved in CinematicArgs must move here too. Neighbours
    // of one type, such as the intro and outro counts, could swap without a compile error. Only
    // pointers are stored, so the caller's arrays must stay valid until the call returns.
    const CinematicArgs args{clip_paths,         clip_starts,         clip_durations,    clip_count,
                             intro_clip_count,   outro_clip_count,    music_path,        music_start_offset,
                             music_fade_out_at,  output_path,         use_hevc,          progress,
                             canopy_duck_start,  canopy_duck_end,     ending_style,      song_paths,
                             song_switch_times,  song_count,          transition_kinds,  transition_durations,
                             replay_clip_index,  replay_position,     slow_motion_length, slow_motion_speed,
                             duck_intro,         slow_motion_style};
    // Null branding texts are allowed: render_cinematic turns each into an empty string.
    return render_cinematic(args, Branding{logo_path, customer_name, dropzone_name, jump_date});
  });
}

}  // extern "C"
