/*
 * Turns a video path into a detection result in three stages: the clip's duration, the motion
 * telemetry, then detect_from_telemetry. The first two read the file inside blocking steps, so the
 * caller decides through run_step how they are run; the detection itself runs directly on the
 * calling side. A missing track, an empty one and one with too few samples all end in the same
 * "none" result, which counts as success, not as an error.
 */
#include "analysis/detect_skydive_moments.h"

#include <optional>
#include <vector>

#include "analysis/clip_duration.h"
#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/jump_detection.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "video/path_policy.h"

namespace sorvane::analysis {

namespace {

// Fewer accelerometer samples than this are not a recording worth analysing.
constexpr std::size_t kMinAccelSamples = 101;

constexpr const char* kNoTelemetryText =
    "No GPMF accelerometer data found in video. This camera may not record motion metadata, or "
    "metadata recording may be disabled in camera settings.";

// gpmf_found is false even when a track was present but too short, and the sample counts stay 0 in
// that case. The duration is still reported, with 0 for unknown.
DetectionResult no_telemetry_result(double duration) {
  DetectionResult result;
  result.detection_method = kMethodNone;
  result.diagnostics.gpmf_found = false;
  result.diagnostics.video_duration = duration;
  result.diagnostics.failure_reason = kNoTelemetryText;
  return result;
}

}  // namespace

common::Expected<DetectionResult, std::string> detect_skydive_moments(shell::AppHandle& app,
                                                                      const std::string& video_path) {
  if (auto refusal = video::input_path_refusal(video_path, app)) return common::unexpected(std::move(*refusal));
  return detect_skydive_moments_using(video_path, run_step_in_place());
}

common::Expected<DetectionResult, std::string> detect_skydive_moments_using(
    const std::string& video_path, const BlockingStepRunner& run_step) {
  const std::string name(common::last_path_component(video_path));
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);

  auto clip_length = clip_duration(video_path, run_step);
  if (!clip_length) return common::unexpected(std::move(clip_length).error());
  // May be 0 for an unknown length; the telemetry is read all the same.
  const double duration = *clip_length;

  // The outer layer tells whether the step died, the inner optional whether there was usable
  // telemetry, so the two are tested separately below.
  auto telemetry = blocking_step<std::optional<GpmfTelemetry>>(
      run_step, "GPMF task join error", [&]() -> std::optional<GpmfTelemetry> {
        const auto track = extract_gpmf_track(video_path);
        if (!track || track->bytes.empty()) return std::nullopt;
        // The track's own sample times place each block; a recording cut
        // short is not stretched over the clip's length.
        GpmfTelemetry parsed = parse_gpmf_telemetry(track->bytes, duration, track->blocks);
        // 100 samples are turned away and 101 pass, which is the ">100" of the log text. The log
        // line keeps the real count, since the result does not carry it.
        if (parsed.accel.size() < kMinAccelSamples) {
          log->warn("GPMF data found but only {} accel samples (need >100)", parsed.accel.size());
          return std::nullopt;
        }
        return parsed;
      });
  if (!telemetry) return common::unexpected(std::move(telemetry).error());

  if (!*telemetry) {
    log->warn("Detection failed for {}: {}", name, kNoTelemetryText);
    return no_telemetry_result(duration);
  }
  // Refers into telemetry, which has to outlive the detection call below.
  const GpmfTelemetry& parsed = **telemetry;
  log->info("GPMF telemetry extracted for {} — {} accel, {} gyro, {} gravity samples over {}s", name,
            parsed.accel.size(), parsed.gyro.size(), parsed.gravity.size(),
            common::format_real(duration));
  return detect_from_telemetry(parsed, name);
}

}  // namespace sorvane::analysis
