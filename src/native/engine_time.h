#pragma once
// Which numbers of seconds the engine takes as a time.
#include <cmath>

#include "sorvane_engine.h"

namespace sorvane::native {

// Finite and within the longest media either way; a time beyond it lies
// past the end of any clip.
inline bool is_engine_seconds(double seconds) {
  return std::isfinite(seconds) && std::fabs(seconds) <= NATIVE_LONGEST_MEDIA_SECONDS;
}

}  // namespace sorvane::native
