#include "analysis/detect_skydive_moments.h"

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/jump_detection.h"
#include "analysis/movie_header.h"
#include "common/log.h"
#include "common/real_format.h"
#include "native/media_queries.h"

namespace sorvane::analysis {

namespace {

// Fewer accelerometer samples than this are not a recording worth analysing.
constexpr std::size_t kMinAccelSamples = 101;

constexpr const char* kNoTelemetryText =
    "No GPMF accelerometer data found in video. This camera may not record motion metadata, or "
    "metadata recording may be disabled in camera settings.";

std::string clip_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

DetectionResult no_telemetry_result(double duration) {
  DetectionResult result;
  result.detection_method = kMethodNone;
  result.diagnostics.gpmf_found = false;
  result.diagnostics.video_duration = duration;
  result.diagnostics.failure_reason = kNoTelemetryText;
  return result;
}

// Runs `work` as one blocking step; a step that dies gives "<what>: <cause>".
template <typename T>
common::Expected<T, std::string> blocking_step(const BlockingStepRunner& run_step, const char* what,
                                               const std::function<T()>& work) {
  std::optional<T> value;
  auto ran = run_step([&] { value = work(); });
  if (!ran) return common::unexpected(std::string(what) + ": " + ran.error());
  if (!value) return common::unexpected(std::string(what) + ": the task ended without a result");
  return std::move(*value);
}

}  // namespace

BlockingStepRunner run_step_in_place() {
  return [](const std::function<void()>& step) -> common::Expected<std::monostate, std::string> {
    try {
      step();
      return std::monostate{};
    } catch (const std::exception& e) {
      return common::unexpected(std::string("task panicked: ") + e.what());
    } catch (...) {
      return common::unexpected(std::string("task panicked"));
    }
  };
}

common::Expected<DetectionResult, std::string> detect_skydive_moments(const std::string& video_path) {
  return detect_skydive_moments_using(video_path, run_step_in_place());
}

common::Expected<DetectionResult, std::string> detect_skydive_moments_using(
    const std::string& video_path, const BlockingStepRunner& run_step) {
  const std::string name = clip_name(video_path);
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);

  auto engine_duration = blocking_step<double>(run_step, "Duration task join error", [&] {
    const auto answered = native::get_video_duration(video_path);
    return answered ? *answered : 0.0;  // the engine's error text is dropped: the container is asked next
  });
  if (!engine_duration) return common::unexpected(std::move(engine_duration).error());
  double duration = *engine_duration;
  if (!(duration > 0.0)) {
    auto movie_duration = blocking_step<double>(run_step, "Duration fallback task join error", [&] {
      return read_mvhd_duration_seconds(video_path).value_or(0.0);
    });
    if (!movie_duration) return common::unexpected(std::move(movie_duration).error());
    duration = *movie_duration;
  }

  auto telemetry = blocking_step<std::optional<GpmfTelemetry>>(
      run_step, "GPMF task join error", [&]() -> std::optional<GpmfTelemetry> {
        const auto bytes = extract_gpmf_binary(video_path);
        if (!bytes || bytes->empty()) return std::nullopt;
        GpmfTelemetry parsed = parse_gpmf_telemetry(*bytes, duration);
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
  const GpmfTelemetry& parsed = **telemetry;
  log->info("GPMF telemetry extracted for {} — {} accel, {} gyro, {} gravity samples over {}s", name,
            parsed.accel.size(), parsed.gyro.size(), parsed.gravity.size(),
            common::format_real(duration));
  return detect_from_telemetry(parsed, name);
}

}  // namespace sorvane::analysis
