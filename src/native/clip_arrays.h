#pragma once
// A clip list as the engine takes it: parallel arrays of paths, starts and
// durations, plus their count.
#include <cstdint>
#include <string>
#include <vector>

#include "native/bridge_result.h"

namespace sorvane::native {

// One clip range of a sequence render.
struct ClipInfo {
  std::string path;       // source video file
  double start = 0.0;     // seconds into the source (the clip's trim in)
  double duration = 0.0;  // length of the range in seconds
};

struct ClipArrays {
  std::vector<std::string> paths;  // NUL-free texts, in clip order
  std::vector<double> starts;
  std::vector<double> durations;
  int32_t count() const;
};

// "Invalid clip path: {}" with the nul-byte text of the first clip whose
// path holds a NUL.
Result<ClipArrays> marshal_clips(const std::vector<ClipInfo>& clips);

// A list length as the engine's signed 32-bit count; a list too long for it
// is cut to what the count can say, so the engine never reads past an array.
int32_t engine_count(size_t size);

}  // namespace sorvane::native
