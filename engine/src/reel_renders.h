// The two 9:16 reels: one range of one clip cropped in its middle, and
// clip ranges back to back, each cropped around its own centre. Both keep
// the clips' sound and may lay one music file under the whole reel.
#pragma once

#include <cstdint>

#include "sorvane_engine.h"

namespace sorvane::engine {

// 0 written; -1 the input has no picture; -3 the range cannot be placed;
// -4 no encoder; -5 the export did not complete (cancel included).
int32_t render_vertical_reel(const char* input_path, double start, double duration, const char* music_path,
                             double music_offset, const char* output_path, native_progress_callback progress);

// 0 written; -2 a clip has no picture; -3 a clip cannot be placed; -4 the
// reel has no length; -5 no encoder; -6 failed; -7 cancelled.
int32_t render_vertical_sequence(const char* const* clip_paths, const double* clip_starts,
                                 const double* clip_durations, const double* crop_centres, int32_t clip_count,
                                 const char* music_path, double music_offset, const char* output_path,
                                 native_progress_callback progress);

}  // namespace sorvane::engine
