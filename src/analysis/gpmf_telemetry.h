#pragma once
// The parsed motion telemetry of one clip, as detection consumes it.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <cstdint>

#include "analysis/sample_times.h"

namespace sorvane::analysis {

// One sensor sample: one value per component in stored order, and its time
// in seconds from the start of the clip.
struct VectorSample {
  std::vector<double> values;
  double time = 0.0;
  bool operator==(const VectorSample&) const = default;
};

struct GpmfTelemetry {
  // The divisor chosen for the accelerometer; the last `ACCL` stream's.
  std::optional<double> accel_scale;
  std::vector<VectorSample> accel;
  std::vector<VectorSample> gyro;
  std::vector<VectorSample> gravity;
  std::vector<VectorSample> cori;
  std::vector<VectorSample> iori;
  // One entry per stream that carried a sensor item: "ACCL" or "ACCL:name".
  std::set<std::string> stream_names;
};

// Walks GPMF bytes (`DEVC` blocks of `STRM` streams), scales the sensor
// values and times them. Each device block owns the time of the track
// sample it lies in (`blocks`, sorted by offset; blocks sharing a sample
// share its time evenly); without sample times, each owns an equal slice of
// `duration_seconds`. A block's samples are spread evenly over its time.
// Never fails; unusable input gives empty lists.
GpmfTelemetry parse_gpmf_telemetry(std::span<const std::uint8_t> bytes, double duration_seconds,
                                   std::span<const TimedBlock> blocks = {});

// The accelerometer divisor for an `ACCL` stream with SCAL value `scal` and
// its payload: SCAL when plausible, else detected from the first sample's
// magnitude against gravity, else 417. Logs which road it took.
double normalize_accel_scale(double scal, std::span<const std::uint8_t> accl_payload);

// A copy for detection: only samples with a finite time and a non-empty list
// of finite values, each list sorted by time (stable).
GpmfTelemetry sanitize_detection_telemetry(const GpmfTelemetry& telemetry);

}  // namespace sorvane::analysis
