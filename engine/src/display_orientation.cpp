/*
 * Reduces a stream's display matrix to clockwise quarter turns, from which the displayed size and
 * the filter text follow. A missing, short or degenerate matrix counts as upright.
 */
#include "display_orientation.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace sorvane::engine {

int display_quarter_turns(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix =
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix == nullptr || size < 9 * sizeof(int32_t)) return 0;
  // libav gives the angle counter-clockwise; NaN for a degenerate matrix.
  const double counter_clockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (!std::isfinite(counter_clockwise)) return 0;
  const long turns = std::lround(-counter_clockwise / 90.0);
  // The remainder keeps its sign in C++, so 4 is added before the second one: 90 degrees
  // counter-clockwise gives -1, then 3, which turn_filter answers with transpose=cclock.
  return static_cast<int>(((turns % 4) + 4) % 4);
}

PictureSize displayed_size(int stored_width, int stored_height, int quarter_turns) {
  if (quarter_turns % 2 == 1) return {stored_height, stored_width};
  return {stored_width, stored_height};
}

const char* turn_filter(int quarter_turns) {
  switch (quarter_turns) {
    case 1: return ",transpose=clock";
    case 2: return ",hflip,vflip";
    case 3: return ",transpose=cclock";
    default: return "";
  }
}

}  // namespace sorvane::engine
