// How a stored picture is shown: the display rotation a camera records
// (portrait clips are stored landscape and turned on playback). Only
// quarter turns exist in practice; other angles round to the nearest one.
#pragma once

#include "av_handles.h"

namespace sorvane::engine {

// Quarter turns clockwise (0..3) that bring the stored picture upright.
int display_quarter_turns(const AVStream* stream);

struct PictureSize {
  int width = 0, height = 0;
};

// The size as displayed: width and height swapped by an odd turn.
PictureSize displayed_size(int stored_width, int stored_height, int quarter_turns);

// The filter text (with a leading comma, empty for none) that turns a
// picture upright, for appending to a filter chain.
const char* turn_filter(int quarter_turns);

}  // namespace sorvane::engine
