// Picture features of a clip over time: frames taken at a fixed interval,
// each measured (brightness, motion, blue share, top-versus-bottom
// brightness) and searched for faces, answered as a JSON array.
#pragma once

#include <optional>
#include <string>

#include "face_detector.h"

namespace sorvane::engine {

// A range of this many intervals or more is refused: a tiny interval over
// a long clip would otherwise hold the caller for hours.
inline constexpr double kMaxAnalysedFrames = 20000;

// The JSON text, or nothing when the clip has no positive duration, the
// interval is not a positive finite number, start or length is not a
// number, or the range spans kMaxAnalysedFrames intervals or more.
std::optional<std::string> analyze_video_frames(const std::string& path, double interval_seconds,
                                                double start_seconds, double length_seconds,
                                                FaceDetector& faces);

}  // namespace sorvane::engine
