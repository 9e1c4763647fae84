// Rounding of the analyses' JSON numbers: to k decimals, halves away from
// zero, as the callers' thresholds were tuned with.
#pragma once

#include <cmath>

namespace sorvane::engine {

inline double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace sorvane::engine
