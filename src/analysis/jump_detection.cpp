/*
 * Turns one clip's telemetry into a detection result. Samples are cleaned when needed, condensed
 * into windows and scanned for exit candidates; the chosen exit, or its absence, decides which of
 * two roads looks for the opening. Both roads write into the same result, and the fallback road
 * may still set an exit, so the statistics and the failure reason are filled in after them. With
 * fewer than three accelerometer samples the result goes back early with counts and a reason.
 */
#include "analysis/jump_detection.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>

#include "analysis/detail_text.h"
#include "analysis/detection_roads.h"
#include "analysis/exit_detection.h"
#include "analysis/sensor_windows.h"
#include "analysis/vector_math.h"
#include "common/log.h"

namespace sorvane::analysis {

namespace {

// Equal times pass and only a step backwards fails. An empty list counts as clean, so a sensor the
// clip lacks does not force a copy.
bool clean_stream(const std::vector<VectorSample>& samples) {
  double previous = -std::numeric_limits<double>::infinity();
  for (const auto& s : samples) {
    if (!std::isfinite(s.time) || s.time < previous || s.values.empty() || !all_finite(s.values)) {
      return false;
    }
    previous = s.time;
  }
  return true;
}

// Cleaning copies every sample; parsed telemetry is nearly always clean
// already, and hours of it would then be copied for nothing.
bool already_clean(const GpmfTelemetry& t) {
  return clean_stream(t.accel) && clean_stream(t.gyro) && clean_stream(t.gravity) &&
         clean_stream(t.cori) && clean_stream(t.iori);
}

// Filled before the sample count is checked, so a clip with too few samples still reports which
// streams and how many samples it had.
DetectionResult accelerometer_result(const GpmfTelemetry& cleaned) {
  DetectionResult result;
  result.detection_method = kMethodAccelerometer;
  result.frames_analyzed = cleaned.accel.size();
  auto& d = result.diagnostics;
  d.gpmf_found = true;
  d.streams_found.assign(cleaned.stream_names.begin(), cleaned.stream_names.end());
  d.accel_samples_count = cleaned.accel.size();
  d.gyro_samples_count = cleaned.gyro.size();
  d.gravity_samples_count = cleaned.gravity.size();
  d.orientation_samples_count = cleaned.cori.size() + cleaned.iori.size();
  return result;
}

// The first match wins, so the order matters: a window averaging 22 is marked by its average
// before its peaks are looked at. The bounds are strict, so an average of exactly 5.0 gets no
// LOW-G mark. The marks serve the log alone and decide nothing.
const char* window_marker(const SensorWindow& w) {
  if (w.acc_avg < 3.0) return " <<< EXIT LOW-G";
  if (w.acc_avg < 5.0) return " << LOW-G";
  if (w.acc_avg > 20.0) return " >> DEPLOY/OPEN";
  if (w.acc_max > 45.0 && w.gyro_max > 3.0) return " >> DEPLOY/OPEN";
  if (w.acc_max > 24.0 && w.gyro_max > 2.5) return " > OPEN CANDIDATE";
  return "";
}

void log_windows(std::string_view name, const std::vector<SensorWindow>& windows, double span,
                 const GpmfTelemetry& cleaned) {
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  log->info("SENSOR {} — {} 1s windows over {}s (accel={}, gyro={}, gravity={}, orientation={})", name,
            windows.size(), common::format_real(span), cleaned.accel.size(), cleaned.gyro.size(),
            cleaned.gravity.size(), cleaned.cori.size() + cleaned.iori.size());
  // Leaves before any window is formatted, which spares a long clip the cost of lines nobody would
  // see.
  if (!log->should_log(spdlog::level::debug)) return;
  for (const auto& w : windows) {
    log->debug("  {}s: acc avg={} min={} max={}; gyro avg={} max={}; orientΔ={}{}",
               common::format_real(w.t), fixed1(w.acc_avg), fixed1(w.acc_min), fixed1(w.acc_max),
               fixed2(w.gyro_avg), fixed2(w.gyro_max), fixed2(w.orient_delta), window_marker(w));
  }
}

std::string no_exit_reason(const std::vector<SensorWindow>& windows, double search_start) {
  // Must come first: without windows there is no lowest average to report.
  if (windows.empty()) return "No 1-second windows computed from sensor samples";
  const double lowest = min_of(windows, &SensorWindow::acc_avg);
  if (lowest > 5.0) {
    return fmt::format(
        "No freefall exit detected — lowest avg accel was {} m/s² (threshold: 5.0). Possible causes: "
        "not a freefall/skydive clip, SCAL factor wrong, or camera not recording accelerometer.",
        fixed1(lowest));
  }
  return fmt::format(
      "Freefall-like readings found (min {} m/s²) but no sustained exit candidate after search "
      "window ({}s).",
      fixed1(lowest), common::format_real(search_start));
}

}  // namespace

DetectionResult detect_from_telemetry(const GpmfTelemetry& telemetry, std::string_view name) {
  // Holds the cleaned copy when one is made. The reference below points either here or at the
  // caller's data, so this must live until the return.
  std::optional<GpmfTelemetry> copy;
  if (!already_clean(telemetry)) copy = sanitize_detection_telemetry(telemetry);
  const GpmfTelemetry& cleaned = copy ? *copy : telemetry;
  DetectionResult result = accelerometer_result(cleaned);
  if (cleaned.accel.size() < 3) {
    result.diagnostics.failure_reason = "Too few accelerometer samples (need > 2)";
    return result;
  }

  const double t0 = cleaned.accel.front().time;
  const double span = cleaned.accel.back().time - t0;
  const std::vector<SensorWindow> windows = build_sensor_windows(cleaned, t0, cleaned.accel.back().time);
  log_windows(name, windows, span, cleaned);
  const double search_start = exit_search_start(span);

  auto& diagnostics = result.diagnostics;
  diagnostics.scale_factor_used = cleaned.accel_scale;
  // The stretch between the first and last accelerometer samples, which can be shorter than the
  // clip itself.
  diagnostics.video_duration = span;
  diagnostics.search_start_time = search_start;
  diagnostics.exit_candidates = scan_exit_candidates(windows, search_start);

  const DetectionContext context{name, windows, cleaned.accel, t0, search_start};
  if (const auto exit = choose_exit(diagnostics.exit_candidates)) {
    result.exit_time = exit->time;
    // The score is cut to the range 0.45 to 1.0, so a score of 2.5 becomes a confidence of 1.0.
    result.exit_confidence = clamp_to(exit->score, 0.45, 1.0);
    detect_opening_after_exit(context, exit->time, result);
  } else {
    detect_without_exit(context, result);
  }
  fill_freefall_statistics(windows, result);

  const double largest = max_of(windows, &SensorWindow::acc_avg);
  diagnostics.accel_range = std::vector<double>{min_of(windows, &SensorWindow::acc_avg), largest};
  if (!result.exit_time) diagnostics.failure_reason = no_exit_reason(windows, search_start);
  return result;
}

}  // namespace sorvane::analysis
