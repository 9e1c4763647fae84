/*
 * Turns a clip list into parallel arrays in which one index describes one clip. A single path
 * holding a NUL fails the whole list, before any times are copied.
 */
#include "native/clip_arrays.h"

#include <algorithm>
#include <limits>

#include "native/engine_text.h"

namespace sorvane::native {

int32_t engine_count(size_t size) {
  // Clamped before the cast: a size of 3000000000 becomes 2147483647, not a negative count.
  return static_cast<int32_t>(
      std::min<size_t>(size, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
}

int32_t ClipArrays::count() const { return engine_count(paths.size()); }

Result<ClipArrays> marshal_clips(const std::vector<ClipInfo>& clips) {
  ClipArrays arrays;
  for (const ClipInfo& clip : clips) {
    Result<std::string> text = engine_text(clip.path);
    if (!text) return fail("Invalid clip path: " + text.error());
    arrays.paths.push_back(std::move(text).value());
  }
  for (const ClipInfo& clip : clips) {
    arrays.starts.push_back(clip.start);
    arrays.durations.push_back(clip.duration);
  }
  return arrays;
}

}  // namespace sorvane::native
