/*
 * Samples a clip at a fixed interval and returns the measurements of each sampled picture as JSON
 * text. A FrameGrabber finds the frame nearest each time, RgbaPictureMaker turns it into a bitmap
 * bounded by 640 × 360, and the measures and the face detector work on that bitmap. The previous
 * bitmap is carried along, as motion compares two pictures.
 */
#include "frame_features.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "frame_grabber.h"
#include "picture_measures.h"
#include "rgba_picture.h"
#include "rounding.h"

namespace sorvane::engine {
namespace {

constexpr int kMaxWidth = 640;
constexpr int kMaxHeight = 360;
constexpr MediaTime kTolerance{120};  // 0.2 s either side

nlohmann::json frame_object(double time, const PictureMeasures& measures, double motion,
                            const std::vector<FaceBox>& faces) {
  // Size is the share of the picture's area: a face half as wide and half as high as the picture
  // gives 0.25. Without faces it stays 0.
  double largest = 0;
  for (const FaceBox& face : faces) largest = std::max(largest, face.width * face.height);
  return {{"timestamp", round_to(time, 2)},
          {"brightness", round_to(measures.brightness, 4)},
          {"motion", round_to(motion, 4)},
          {"blue_ratio", round_to(measures.blue_ratio, 4)},
          {"spatial_gradient", round_to(measures.spatial_gradient, 4)},
          {"face_count", faces.size()},
          {"max_face_size", round_to(largest, 4)}};
}

}  // namespace

std::optional<std::string> analyze_video_frames(const std::string& path, double interval_seconds,
                                                double start_seconds, double length_seconds,
                                                FaceDetector& faces) {
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(interval_seconds > 0) || !std::isfinite(interval_seconds)) return std::nullopt;
  // An infinite length is let through: the end is then simply the clip's duration.
  if (!std::isfinite(start_seconds) || std::isnan(length_seconds)) return std::nullopt;
  auto grabber = FrameGrabber::open(path);
  if (!grabber.is_ok()) return std::nullopt;
  const double duration = grabber.value()->clip().duration_seconds();
  if (!(duration > 0)) return std::nullopt;

  const double end = std::min(duration, start_seconds + length_seconds);
  nlohmann::json frames = nlohmann::json::array();
  if (start_seconds < end) {
    // Times are start + i × interval, counted rather than summed, so the
    // number of frames is known before any is taken.
    const double span = (end - start_seconds) / interval_seconds;
    if (!(span < kMaxAnalysedFrames)) return std::nullopt;
    RgbaPictureMaker maker(kMaxWidth, kMaxHeight, grabber.value()->quarter_turns());
    std::optional<RgbaBitmap> previous;
    for (int64_t i = 0;; ++i) {
      const double time = start_seconds + static_cast<double>(i) * interval_seconds;
      // Start 1, length 2 and interval 0.5 give the times 1, 1.5, 2 and 2.5; 3 is the end and is
      // left out.
      if (i > 0 && !(time < end)) break;
      auto frame = grabber.value()->nearest(media_time_from_seconds(time), kTolerance);
      // A time without a usable frame gets no entry, so the array can be shorter than the number
      // of times; the timestamps tell which are present.
      if (!frame.is_ok()) continue;
      auto picture = maker.make(frame.value().get());
      if (!picture.is_ok()) continue;
      RgbaBitmap& bitmap = picture.value();
      // Compares with the last picture that was measured, which may lie several intervals back
      // after skipped times. The first entry has motion 0.
      const double motion = previous ? picture_motion(*previous, bitmap) : 0.0;
      frames.push_back(frame_object(time, measure_picture(bitmap), motion, faces.detect(bitmap)));
      // Must come last, since bitmap is moved from here and the measures and the detector have to
      // read it before.
      previous = std::move(bitmap);
    }
  }
  return frames.dump();
}

}  // namespace sorvane::engine
