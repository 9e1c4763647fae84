// The engine's C entry points that are built: thin shims over the module.
#include <cstdlib>

#include "c_boundary.h"
#include "export_registry.h"
#include "plain_renders.h"
#include "sorvane_engine.h"

using namespace sorvane::engine;

extern "C" {

int32_t native_export_video(const char* input_path, const char* output_path,
                            double start_seconds, double duration_seconds, bool use_hevc,
                            native_progress_callback progress) {
  return guarded(__func__, int32_t{-3}, [&] {
    return export_video(input_path, output_path, start_seconds, duration_seconds, use_hevc, progress);
  });
}

int32_t native_render_sequence(const char* const* clip_paths, const double* clip_starts,
                               const double* clip_durations, int32_t clip_count,
                               const char* output_path, bool use_hevc,
                               native_progress_callback progress) {
  return guarded(__func__, int32_t{-4}, [&] {
    return render_sequence(clip_paths, clip_starts, clip_durations, clip_count, output_path,
                           use_hevc, progress);
  });
}

bool native_cancel_export(void) {
  return guarded(__func__, false, [] { return cancel_latest_export(); });
}

void native_free_string(char* text) { std::free(text); }

}  // extern "C"
