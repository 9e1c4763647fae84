/*
 * Carries the answer of jump detection from the search code to whoever reads the JSON.
 * DetectionResult is the outer record and owns its diagnostics, which in turn own the lists of
 * candidates. It starts out as "nothing found", and the detection stages fill in their own fields
 * as they go, so a field that no stage reached keeps its default. The json_record_of overloads fix
 * the key names, and a new member stays out of the JSON until it is listed there as well.
 */
#pragma once
// What jump detection answers: the exit and opening it found, how sure it
// is, and the diagnostics that show how the answer came about.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/json_fields.h"

namespace sorvane::analysis {

// One scored candidate moment: an exit, an opening or a camera flyer's
// deployment. `time` is on the window time base (first accelerometer sample = 0).
struct DetectionCandidate {
  std::string label;
  std::string details;  // the scores and readings behind them, one line
  double time = 0.0;
  double score = 0.0;
};

// The fields are listed in a different order from the members: the record is defined by this list,
// not by the layout of the struct.
constexpr auto json_record_of(std::type_identity<DetectionCandidate>) {
  return common::json_record("DetectionCandidate",
                             common::required_field("time", &DetectionCandidate::time),
                             common::required_field("score", &DetectionCandidate::score),
                             common::required_field("label", &DetectionCandidate::label),
                             common::required_field("details", &DetectionCandidate::details));
}

// Explains an answer, including an empty one. The defaults suit a clip without telemetry, where
// just the duration and the failure reason are added.
struct DetectionDiagnostics {
  bool gpmf_found = false;
  bool ffmpeg_available = true;  // kept for readers of the record; always true
  std::optional<std::uint64_t> gpmf_stream_index;  // always absent
  std::vector<std::string> streams_found;
  // Remains 0 when a recording was rejected as too short, so 0 does not prove that the clip held
  // no samples.
  std::uint64_t accel_samples_count = 0;
  std::uint64_t gyro_samples_count = 0;
  std::uint64_t gravity_samples_count = 0;
  std::uint64_t orientation_samples_count = 0;  // CORI plus IORI
  std::optional<double> scale_factor_used;
  // Seconds, with 0 for a duration that neither the engine nor the container could give.
  double video_duration = 0.0;
  double search_start_time = 0.0;
  // Set to a readable sentence when no usable telemetry was found.
  std::optional<std::string> failure_reason;
  std::optional<std::vector<double>> accel_range;  // [smallest, largest] window average
  std::vector<DetectionCandidate> exit_candidates;
  // The opening search adds its candidates here and those of the camera flyer to the list below,
  // apart from the times finally chosen in DetectionResult.
  std::vector<DetectionCandidate> open_candidates;
  std::vector<DetectionCandidate> camera_deploy_candidates;
};

constexpr auto json_record_of(std::type_identity<DetectionDiagnostics>) {
  using D = DetectionDiagnostics;
  return common::json_record(
      "DetectionDiagnostics", common::required_field("gpmf_found", &D::gpmf_found),
      common::required_field("ffmpeg_available", &D::ffmpeg_available),
      common::optional_field("gpmf_stream_index", &D::gpmf_stream_index),
      common::required_field("streams_found", &D::streams_found),
      common::required_field("accel_samples_count", &D::accel_samples_count),
      common::required_field("gyro_samples_count", &D::gyro_samples_count),
      common::required_field("gravity_samples_count", &D::gravity_samples_count),
      common::required_field("orientation_samples_count", &D::orientation_samples_count),
      common::optional_field("scale_factor_used", &D::scale_factor_used),
      common::required_field("video_duration", &D::video_duration),
      common::required_field("search_start_time", &D::search_start_time),
      common::optional_field("failure_reason", &D::failure_reason),
      common::optional_field("accel_range", &D::accel_range),
      common::required_field("exit_candidates", &D::exit_candidates),
      common::required_field("open_candidates", &D::open_candidates),
      common::required_field("camera_deploy_candidates", &D::camera_deploy_candidates));
}

inline constexpr const char* kMethodAccelerometer = "accelerometer";
// Marks a result that was given without running detection, because usable telemetry was lacking.
inline constexpr const char* kMethodNone = "none";

// An absent time means "not found" and must be tested before use. The exit and the opening are
// independent: the road without an exit can set the opening and leave the exit fields untouched.
struct DetectionResult {
  std::optional<double> exit_time;
  std::optional<double> deploy_time;  // the customer's opening as seen on camera
  // Stays 0 when no exit was found, so read it together with exit_time.
  double exit_confidence = 0.0;
  double deploy_confidence = 0.0;
  std::optional<double> suggested_trim_out;
  std::optional<double> camera_opening_time;  // the camera flyer's own deployment
  // This and the two fields below describe the stretch between exit and opening and are filled
  // last, by fill_freefall_statistics.
  std::optional<double> freefall_gyro_avg;
  std::optional<double> freefall_accel_floor;
  // Not optional, so false means either that no impulse was seen or that the statistics were never
  // filled.
  bool freefall_drogue_impulse = false;
  std::string detection_method;
  std::uint64_t frames_analyzed = 0;
  DetectionDiagnostics diagnostics;
};

// The times are optional fields because 0 is a valid moment, the very start of the recording, and
// could not double as "not found". The confidences, counts and flags are written as required
// fields with their defaults.
constexpr auto json_record_of(std::type_identity<DetectionResult>) {
  using R = DetectionResult;
  return common::json_record(
      "DetectionResult", common::optional_field("exit_time", &R::exit_time),
      common::optional_field("deploy_time", &R::deploy_time),
      common::required_field("exit_confidence", &R::exit_confidence),
      common::required_field("deploy_confidence", &R::deploy_confidence),
      common::optional_field("suggested_trim_out", &R::suggested_trim_out),
      common::optional_field("camera_opening_time", &R::camera_opening_time),
      common::optional_field("freefall_gyro_avg", &R::freefall_gyro_avg),
      common::optional_field("freefall_accel_floor", &R::freefall_accel_floor),
      common::required_field("freefall_drogue_impulse", &R::freefall_drogue_impulse),
      common::required_field("detection_method", &R::detection_method),
      common::required_field("frames_analyzed", &R::frames_analyzed),
      common::required_field("diagnostics", &R::diagnostics));
}

}  // namespace sorvane::analysis
