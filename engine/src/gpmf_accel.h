// The accelerometer in GPMF telemetry buffers, and its averages over 0.1 s
// windows. Pure functions of bytes and times; reading the track is
// telemetry_accel's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sorvane::engine {

// Containers nested deeper than this are not entered; cameras nest two deep.
inline constexpr int kMaxGpmfNestDepth = 8;

struct AccelSample {
  double time = 0;  // seconds
  double x = 0, y = 0, z = 0;
};

// Appends the ACCL samples of one telemetry buffer that starts at `time`
// and lasts `duration` seconds. The scale is the last SCAL before each
// ACCL record in the buffer (1 before any; a scale of 0 divides by 100).
void parse_gpmf_for_accel(std::span<const uint8_t> buffer, double time, double duration,
                          std::vector<AccelSample>& out);

// The JSON array of 0.1 s windows from the first sample's time on; "[]"
// when the last sample is not later than the first. `samples` is not empty.
std::string accel_windows_json(const std::vector<AccelSample>& samples);

}  // namespace sorvane::engine
