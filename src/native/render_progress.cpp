#include "native/render_progress.h"

#include <cmath>
#include <limits>

namespace sorvane::native {

uint32_t progress_percent(float fraction) {
  const float percent = fraction * 100.0f;
  if (!(percent > 0.0f)) return 0;  // also NaN
  // 4294967295 is not a float; anything at or above 2^32 saturates.
  if (percent >= 4294967296.0f) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(percent);
}

void progress_callback(float fraction) {
  RENDER_PROGRESS.store(progress_percent(fraction), std::memory_order_release);
}

}  // namespace sorvane::native
