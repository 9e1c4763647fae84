#include "video/qr_scan_schedule.h"

#include <algorithm>
#include <cmath>

namespace sorvane::video {
namespace {

constexpr double kDefaultSeconds = 10.0;
constexpr double kLongestSeconds = 60.0;
constexpr double kDenseUntil = 3.0;
constexpr double kDenseStep = 0.5;
constexpr double kSparseStep = 1.0;
constexpr double kShortestTime = 0.1;
// The end itself is sampled only when the last step left more than this.
constexpr double kEndSlack = 0.25;

}  // namespace

std::vector<double> scan_timestamps_for_duration(std::optional<double> scan_length) {
  const double d = scan_length && std::isfinite(*scan_length) && *scan_length > 0.0
                       ? std::min(*scan_length, kLongestSeconds)
                       : kDefaultSeconds;
  if (d < kDenseStep) return {std::max(d, kShortestTime)};

  // Halves and whole seconds are exact in binary, so the sum never drifts.
  std::vector<double> times;
  for (double t = kDenseStep; t <= d; t += t < kDenseUntil ? kDenseStep : kSparseStep) {
    times.push_back(t);
  }
  if (d - times.back() > kEndSlack) times.push_back(d);
  return times;
}

}  // namespace sorvane::video
