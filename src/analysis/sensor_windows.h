#pragma once
// One-second windows that condense a clip's cleaned telemetry: how hard the
// accelerometer reads, how fast the camera turns and how much its
// orientation changes within each second. Exit and opening detection work
// on these, not on raw samples.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "analysis/gpmf_telemetry.h"

namespace sorvane::analysis {

// Six hours of telemetry; later seconds are not represented.
inline constexpr std::size_t kMaxSensorWindows = 21'600;

struct SensorWindow {
  double t = 0.0;  // start, seconds from the first accelerometer sample
  double acc_avg = 0.0;
  double acc_min = 0.0;
  double acc_max = 0.0;
  double gyro_avg = 0.0;
  double gyro_max = 0.0;
  double orient_delta = 0.0;  // largest of the CORI, GRAV and IORI changes
};

struct MagnitudeStats {
  double average = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
};

// A forward-only reader over one time-sorted sample list (borrowed, never
// copied). Each call must pass a `from` no earlier than the previous one:
// samples before it are passed for good, which keeps a whole run linear.
class StreamWindowCursor {
 public:
  explicit StreamWindowCursor(std::span<const VectorSample> samples) : samples_(samples) {}

  // Average, minimum and maximum magnitude of the samples in [from, to)
  // whose values and magnitude are finite; nothing when there are none.
  std::optional<MagnitudeStats> magnitude_stats(double from, double to);
  // Distance between the first and the last all-finite sample vector in
  // [from, to), over their common components; 0 when there is no such pair.
  double vector_delta(double from, double to);

  std::size_t position() const { return position_; }

 private:
  std::span<const VectorSample> window(double from, double to);

  std::span<const VectorSample> samples_;
  std::size_t position_ = 0;
};

// Windows [start + i, start + i + 1) while they begin before `end`, at most
// kMaxSensorWindows; empty when start is not below end or either is not
// finite. Expects telemetry cleaned by sanitize_detection_telemetry.
std::vector<SensorWindow> build_sensor_windows(const GpmfTelemetry& telemetry, double start,
                                               double end);

}  // namespace sorvane::analysis
