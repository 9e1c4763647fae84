// The single-clip export and the plain back-to-back sequence: the sources'
// own pictures and sound, no music, overlays, transitions or fades.
#pragma once

#include <cstdint>

#include "sorvane_engine.h"

namespace sorvane::engine {

int32_t export_video(const char* input_path, const char* output_path, double start_seconds,
                     double duration_seconds, bool use_hevc, native_progress_callback progress);

int32_t render_sequence(const char* const* clip_paths, const double* clip_starts,
                        const double* clip_durations, int32_t clip_count, const char* output_path,
                        bool use_hevc, native_progress_callback progress);

}  // namespace sorvane::engine
