// The engine's picture-feature and accelerometer entry points: thin shims
// over the module, answering texts that native_free_string releases.
#include "c_boundary.h"
#include "caller_text.h"
#include "face_detector.h"
#include "frame_features.h"
#include "sorvane_engine.h"
#include "telemetry_accel.h"

using namespace sorvane::engine;

extern "C" {

char* native_analyze_video_frames(const char* path, double interval_seconds, double start_seconds,
                                  double length_seconds) {
  return guarded(__func__, static_cast<char*>(nullptr), [&]() -> char* {
    if (path == nullptr) return nullptr;
    auto faces = make_packaged_face_detector();
    return caller_text(analyze_video_frames(path, interval_seconds, start_seconds, length_seconds, *faces));
  });
}

char* native_extract_gpmf_accel(const char* path) {
  return guarded(__func__, static_cast<char*>(nullptr), [&]() -> char* {
    return path == nullptr ? nullptr : caller_text(extract_gpmf_accel(path));
  });
}

}  // extern "C"
