/*
 * Keeps one list of points sorted by start, filled by set and ramp, and answers a query from the
 * last point that has started.
 */
#include "gain_envelope.h"

#include <algorithm>

namespace sorvane::engine {

void GainEnvelope::add(Point point) {
  // After every point with the same start: the later one takes over.
  const auto at = std::upper_bound(points_.begin(), points_.end(), point.start,
                                   [](double start, const Point& p) { return start < p.start; });
  points_.insert(at, point);
}

// Start equals end here, so level_at returns `to` from `at` on and does not reach its division.
void GainEnvelope::set(double at, double level) { add({at, at, level, level}); }

void GainEnvelope::ramp(double at, double length, double from, double to) {
  add({at, at + std::max(length, 0.0), from, to});
}

double GainEnvelope::level_at(double seconds) const {
  const auto after = std::upper_bound(points_.begin(), points_.end(), seconds,
                                      [](double t, const Point& p) { return t < p.start; });
  if (after == points_.begin()) return initial_;
  const Point& p = *(after - 1);
  if (seconds >= p.end) return p.to;
  // Here start <= seconds < end, so the divisor is positive: a ramp from 0 to 1 over 2..4 s gives
  // 0.5 at 3 s.
  return p.from + (p.to - p.from) * (seconds - p.start) / (p.end - p.start);
}

void GainEnvelope::levels(int64_t first, int count, int rate, float* out) const {
  for (int i = 0; i < count; ++i)
    out[i] = static_cast<float>(level_at(static_cast<double>(first + i) / rate));
}

}  // namespace sorvane::engine
