// The engine's C entry points that are built: thin shims over the module.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "audio_energy.h"
#include "c_boundary.h"
#include "caller_text.h"
#include "export_registry.h"
#include "frame_stills.h"
#include "media_info.h"
#include "plain_renders.h"
#include "qr_detection.h"
#include "sorvane_engine.h"

using namespace sorvane::engine;

extern "C" {

int32_t native_export_video(const char* input_path, const char* output_path,
                            double start_seconds, double duration_seconds, bool use_hevc,
                            native_progress_callback progress) {
  // __func__ is passed from outside the lambda, where it names the entry point; inside, it would
  // name the lambda's call operator. The -3 is this entry point's own failure answer.
  return guarded_export(__func__, int32_t{-3}, [&] {
    return export_video(input_path, output_path, start_seconds, duration_seconds, use_hevc, progress);
  });
}

int32_t native_render_sequence(const char* const* clip_paths, const double* clip_starts,
                               const double* clip_durations, int32_t clip_count,
                               const char* output_path, bool use_hevc,
                               native_progress_callback progress) {
  // The failure answer is -4 here and -3 for a single clip, so a caller has to read the codes per
  // entry point.
  return guarded_export(__func__, int32_t{-4}, [&] {
    return render_sequence(clip_paths, clip_starts, clip_durations, clip_count, output_path,
                           use_hevc, progress);
  });
}

// The caller names no export, so cancel_latest_export() alone settles which one is meant. The
// answer is false when the guard has to step in.
bool native_cancel_export(void) {
  return guarded(__func__, false, [] { return cancel_latest_export(); });
}

char* native_get_video_metadata_json(const char* path) {
  return guarded(__func__, static_cast<char*>(nullptr), [&] {
    // Building a std::string from a null pointer is undefined, so a null path is passed on as an
    // empty one and gets whatever answer the metadata reader gives for that.
    return caller_text(media_metadata_json(path == nullptr ? std::string() : std::string(path)));
  });
}

double native_get_video_duration(const char* path) {
  return guarded(__func__, -1.0, [&] {
    // A null path gives the same -1.0 as the guard's failure answer, so the caller cannot tell the
    // two apart by value.
    return path == nullptr ? -1.0 : media_duration_seconds(path);
  });
}

int32_t native_generate_thumbnail(const char* video_path, const char* output_path,
                                  double time_seconds, int32_t max_size) {
  return guarded(__func__, int32_t{-1}, [&] {
    return generate_thumbnail(video_path, output_path, time_seconds, max_size);
  });
}

int32_t native_generate_filmstrip(const char* video_path, const char* output_dir,
                                  int32_t frame_count, int32_t max_size) {
  return guarded(__func__, int32_t{-1}, [&] {
    return generate_filmstrip(video_path, output_dir, frame_count, max_size);
  });
}

int32_t native_detect_qr(const char* image_path, char* out_buffer, int32_t buffer_size) {
  // A failure here answers -3, while the two video variants below answer -1.
  return guarded(__func__, int32_t{-3}, [&] {
    return detect_qr_in_image(image_path, out_buffer, buffer_size);
  });
}

int32_t native_detect_qr_in_video(const char* video_path, char* out_buffer, int32_t buffer_size,
                                  double time_seconds) {
  return guarded(__func__, int32_t{-1}, [&] {
    return detect_qr_in_video_frame(video_path, out_buffer, buffer_size, time_seconds);
  });
}

int32_t native_scan_video_for_qr(const char* video_path, const double* times, int32_t time_count,
                                 char* out_buffer, int32_t buffer_size, int32_t* codes) {
  return guarded(__func__, int32_t{-1}, [&] {
    return scan_video_for_qr(video_path, times, time_count, out_buffer, buffer_size, codes);
  });
}

char* native_analyze_audio_energy(const char* path, double start_seconds, double length_seconds) {
  // The cast gives the failure answer the type char*; a bare nullptr has a type of its own and
  // would not match the text pointer the lambda returns.
  return guarded(__func__, static_cast<char*>(nullptr), [&] {
    return caller_text(analyze_audio_energy(path, start_seconds, length_seconds, std::nullopt));
  });
}

// Runs the same analysis as native_analyze_audio_energy, with a band made of the two cutoffs in Hz
// where that one passes std::nullopt.
char* native_analyze_audio_band_energy(const char* path, double start_seconds,
                                       double length_seconds, double low_cutoff_hz,
                                       double high_cutoff_hz) {
  return guarded(__func__, static_cast<char*>(nullptr), [&] {
    return caller_text(analyze_audio_energy(path, start_seconds, length_seconds,
                                            EnergyBand{low_cutoff_hz, high_cutoff_hz}));
  });
}

// Call it on the thread whose entry point failed and before the next entry point there, which
// would clear the reason. Taking the reason also empties it, so a second call in a row answers
// null.
char* native_take_failure_text(void) {
  // Not guarded: guarded() would forget the reason this is asked for.
  try {
    const std::string reason = take_failure();
    return reason.empty() ? nullptr : caller_text(reason);
  } catch (...) {
    // An exception must not cross into C callers, and copying the reason can throw when memory
    // runs out, so that case reads as no reason.
    return nullptr;
  }
}

// Releases with free, so it is only for texts this engine handed out, and once for each. Null is
// accepted and does nothing, so a failed call's answer may be passed in unchecked.
void native_free_string(char* text) { std::free(text); }

}  // extern "C"
