#pragma once
// Magnitudes of sensor sample vectors, shared by the windows and by the
// refinements that go back to raw accelerometer samples.
#include <cmath>
#include <vector>

namespace sorvane::analysis {

inline bool all_finite(const std::vector<double>& values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The square root of the sum of the squares of all values.
inline double vector_magnitude(const std::vector<double>& values) {
  double sum = 0.0;
  for (const double v : values) sum += v * v;
  return std::sqrt(sum);
}

}  // namespace sorvane::analysis
