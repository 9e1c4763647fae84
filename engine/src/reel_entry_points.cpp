// The two 9:16 reel entry points: thin shims over the reel renders.
#include "c_boundary.h"
#include "reel_renders.h"
#include "sorvane_engine.h"

using namespace sorvane::engine;

extern "C" {

int32_t native_render_vertical_reel(const char* input_path, double trim_start, double trim_duration,
                                    const char* music_path, double music_offset, const char* output_path,
                                    native_progress_callback progress) {
  // The -5 given to guarded_export is also what render_vertical_reel returns for an output path it
  // refuses or an export that does not complete.
  return guarded_export(__func__, int32_t{-5}, [&] {
    // Pointers pass through unchecked here; the render itself refuses a null input or output path
    // and takes a null music path as no music.
    return render_vertical_reel(input_path, trim_start, trim_duration, music_path, music_offset, output_path,
                                progress);
  });
}

int32_t native_render_vertical_sequence(const char* const* clip_paths, const double* clip_starts,
                                        const double* clip_durations, const double* crop_centres,
                                        int32_t clip_count, const char* music_path, double music_start_offset,
                                        const char* output_path, native_progress_callback progress) {
  // -6 matches the sequence's own code for a failed render; -5, used above, means no encoder here.
  return guarded_export(__func__, int32_t{-6}, [&] {
    return render_vertical_sequence(clip_paths, clip_starts, clip_durations, crop_centres, clip_count,
                                    music_path, music_start_offset, output_path, progress);
  });
}

}  // extern "C"
