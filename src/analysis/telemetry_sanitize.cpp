/*
 * Makes a filtered, time-sorted copy of a clip's telemetry, putting each of its five sample lists
 * through the same two steps and leaving the input untouched. StreamWindowCursor depends on that
 * time order.
 */
#include <algorithm>
#include <cmath>

#include "analysis/gpmf_telemetry.h"

namespace sorvane::analysis {

namespace {

bool usable(const VectorSample& sample) {
  // std::all_of holds for an empty range, so emptiness needs its own test.
  return std::isfinite(sample.time) && !sample.values.empty() &&
         std::all_of(sample.values.begin(), sample.values.end(),
                     [](double v) { return std::isfinite(v); });
}

std::vector<VectorSample> cleaned(const std::vector<VectorSample>& samples) {
  std::vector<VectorSample> kept;
  kept.reserve(samples.size());
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept), usable);
  // NaN times would break this ordering, so filtering comes first; samples with equal times keep
  // their order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const VectorSample& a, const VectorSample& b) { return a.time < b.time; });
  return kept;
}

}  // namespace

GpmfTelemetry sanitize_detection_telemetry(const GpmfTelemetry& telemetry) {
  GpmfTelemetry copy;
  copy.accel_scale = telemetry.accel_scale;
  copy.stream_names = telemetry.stream_names;
  copy.accel = cleaned(telemetry.accel);
  copy.gyro = cleaned(telemetry.gyro);
  copy.gravity = cleaned(telemetry.gravity);
  copy.cori = cleaned(telemetry.cori);
  copy.iori = cleaned(telemetry.iori);
  return copy;
}

}  // namespace sorvane::analysis
