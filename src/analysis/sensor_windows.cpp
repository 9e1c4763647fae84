/*
 * Cuts the telemetry streams into one-second windows and reduces each window to magnitude and
 * orientation figures. Every stream has its own cursor, whose start only moves forward, so windows
 * must be asked for in ascending order. A stream without usable samples in a window leaves its
 * fields at their defaults, and the window is still emitted, which keeps the sequence free of
 * gaps.
 */
#include "analysis/sensor_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/vector_math.h"

namespace sorvane::analysis {

std::span<const VectorSample> StreamWindowCursor::window(double from, double to) {
  while (position_ < samples_.size() && samples_[position_].time < from) ++position_;
  // Only the start position is stored; the end is searched for afresh, so asking again for the
  // same range gives the same samples.
  std::size_t stop = position_;
  while (stop < samples_.size() && samples_[stop].time < to) ++stop;
  return samples_.subspan(position_, stop - position_);
}

std::optional<MagnitudeStats> StreamWindowCursor::magnitude_stats(double from, double to) {
  std::size_t count = 0;
  double sum = 0.0;
  double minimum = std::numeric_limits<double>::max();
  double maximum = 0.0;
  for (const auto& sample : window(from, to)) {
    if (!all_finite(sample.values)) continue;
    const double magnitude = vector_magnitude(sample.values);
    // Finite components can still overflow when squared, so the magnitude is tested as well.
    if (!std::isfinite(magnitude)) continue;
    ++count;
    sum += magnitude;
    minimum = std::min(minimum, magnitude);
    maximum = std::max(maximum, magnitude);
  }
  if (count == 0) return std::nullopt;
  return MagnitudeStats{sum / static_cast<double>(count), minimum, maximum};
}

double StreamWindowCursor::vector_delta(double from, double to) {
  const auto samples = window(from, to);
  const auto usable = [](const VectorSample& s) { return all_finite(s.values); };
  const auto first = std::find_if(samples.begin(), samples.end(), usable);
  if (first == samples.end()) return 0.0;
  // The backward search stops just after first. If no other usable sample exists, first also
  // serves as last and the delta is 0.
  const auto last_rev = std::find_if(samples.rbegin(), std::make_reverse_iterator(first + 1), usable);
  const VectorSample& last = last_rev == std::make_reverse_iterator(first + 1) ? *first : *last_rev;
  // Just the two end samples are compared, over the components both have, so a movement that
  // returns to its starting point counts as none.
  const std::size_t n = std::min(first->values.size(), last.values.size());
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double d = first->values[k] - last.values[k];
    sum += d * d;
  }
  return std::sqrt(sum);
}

std::vector<SensorWindow> build_sensor_windows(const GpmfTelemetry& telemetry, double start,
                                               double end) {
  std::vector<SensorWindow> windows;
  if (!std::isfinite(start) || !std::isfinite(end) || !(start < end)) return windows;
  const double span = std::ceil(end - start);
  // The cap is applied while the value is still a double, because converting one too large for the
  // integer type is undefined. From 10.0 to 12.5 the count is 3, and the last window starts at 12.
  const auto count = static_cast<std::size_t>(std::min(span, static_cast<double>(kMaxSensorWindows)));
  windows.reserve(count);

  StreamWindowCursor accel(telemetry.accel);
  StreamWindowCursor gyro(telemetry.gyro);
  StreamWindowCursor cori(telemetry.cori);
  StreamWindowCursor gravity(telemetry.gravity);
  StreamWindowCursor iori(telemetry.iori);
  for (std::size_t i = 0; i < count; ++i) {
    const double h = start + static_cast<double>(i);
    if (h >= end) break;
    SensorWindow w;
    w.t = h - start;  // as written: not always exactly i
    if (const auto a = accel.magnitude_stats(h, h + 1)) {
      w.acc_avg = a->average;
      w.acc_min = a->minimum;
      w.acc_max = a->maximum;
    }
    if (const auto g = gyro.magnitude_stats(h, h + 1)) {
      w.gyro_avg = g->average;
      w.gyro_max = g->maximum;
    }
    // The largest change among the three streams is kept; a missing stream gives 0 and so cannot
    // hide the others.
    w.orient_delta = std::max(std::max(cori.vector_delta(h, h + 1), gravity.vector_delta(h, h + 1)),
                              iori.vector_delta(h, h + 1));
    windows.push_back(w);
  }
  return windows;
}

}  // namespace sorvane::analysis
