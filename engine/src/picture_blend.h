// Mixing two yuv420p pictures of one size by an opacity: the layer over
// what is below it, as a cross-dissolve or a fade to black does.
#pragma once

#include "av_handles.h"

namespace sorvane::engine {

// below = below * (1 - opacity) + layer * opacity, plane by plane.
void blend_over(AVFrame* below, const AVFrame* layer, double opacity);

// Fills a yuv420p picture with limited-range black.
void fill_black(AVFrame* picture);

}  // namespace sorvane::engine
