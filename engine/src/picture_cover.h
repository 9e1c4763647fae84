// The filter text that brings a source picture to cover an output frame:
// turned upright, one rectangle of the upright picture kept, scaled to the
// frame in the output's colour form. The cinematic render keeps the centre
// of the picture, the 9:16 reels a column chosen per clip.
#pragma once

#include <string>

#include "display_orientation.h"

namespace sorvane::engine {

// A rectangle in whole pixels of the upright picture.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// `display` is the upright picture's size; a crop covering all of it is
// left out of the chain.
std::string cover_chain(int quarter_turns, PictureSize display, const PixelRect& crop, int frame_width,
                        int frame_height);

}  // namespace sorvane::engine
