/*
 * Works directly on the 8-bit planes of yuv420p pictures, changing the first picture in place.
 * blend_over takes its loop bounds from the lower picture, so the layer must be at least as large.
 */
#include "picture_blend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace sorvane::engine {

void blend_over(AVFrame* below, const AVFrame* layer, double opacity) {
  // Weights in 1/256 steps: finer than one code value of an 8-bit plane.
  const int weight = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
  // The weights sum to 256, so an opacity of 0 keeps each value and 1 copies the layer exactly.
  const int keep = 256 - weight;
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma is halved rounding up, so the last column of an odd width is covered: 101 gives 51.
    const int width = plane == 0 ? below->width : (below->width + 1) / 2;
    const int height = plane == 0 ? below->height : (below->height + 1) / 2;
    for (int y = 0; y < height; ++y) {
      uint8_t* out = below->data[plane] + static_cast<ptrdiff_t>(y) * below->linesize[plane];
      const uint8_t* in = layer->data[plane] + static_cast<ptrdiff_t>(y) * layer->linesize[plane];
      // Adding 128 rounds to nearest: at half opacity, 16 and 235 give 32256 >> 8 = 126.
      for (int x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>((out[x] * keep + in[x] * weight + 128) >> 8);
    }
  }
}

void fill_black(AVFrame* picture) {
  const ptrdiff_t linesizes[4] = {picture->linesize[0], picture->linesize[1], picture->linesize[2], 0};
  av_image_fill_black(picture->data, linesizes, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, picture->width,
                      picture->height);
}

}  // namespace sorvane::engine
