/*
 * Moves a coarse opening time, given in seconds after t0, onto the first raw accelerometer sample
 * that carries the shock. The samples must be sorted by time, since the start of the range is
 * found by binary search.
 */
#include <algorithm>

#include "analysis/detection_roads.h"
#include "analysis/vector_math.h"

namespace sorvane::analysis {

namespace {
// An opening shock reads at least this much on the raw accelerometer.
constexpr double kShockMagnitude = 24.0;
constexpr double kRefineSeconds = 1.5;
}  // namespace

double refine_on_raw_samples(const std::vector<VectorSample>& accel, double t0, double d) {
  const double from = t0 + d;
  const double to = from + kRefineSeconds;
  const auto first = std::lower_bound(accel.begin(), accel.end(), from,
                                      [](const VectorSample& s, double v) { return s.time < v; });
  auto last = first;
  double peak = 0.0;
  for (; last != accel.end() && last->time < to; ++last) {
    peak = std::max(peak, vector_magnitude(last->values));
  }
  // An empty range leaves the peak at 0 and ends here too.
  if (!(peak >= kShockMagnitude)) return d + 0.5;
  // A peak of 50 gives a threshold of 30; a peak of 30 gives 24, because 18 is below the floor.
  // The threshold cannot exceed the peak, so the search below finds a sample and hit can be
  // dereferenced.
  const double threshold = std::max(0.6 * peak, kShockMagnitude);
  const auto hit = std::find_if(first, last, [&](const VectorSample& s) {
    return vector_magnitude(s.values) >= threshold;
  });
  return hit->time - t0;
}

}  // namespace sorvane::analysis
